# The kernels built for wider vector registers than the baseline's, each file for its own
# instruction set: the fast simulation's (src/optimization/core/SimulationKernel*.cpp) and the
# pairwise statistics' (src/model/PairwiseKernel*.cpp) and the exact frontier's free set
# (src/optimization/exact/core/FrontierKernel*.cpp). A kernel runs only on a processor that
# has its instructions (the processor check of src/model/ProcessorFeatures.h chooses), so the
# program still runs on every x86-64 processor; everything else keeps the baseline flags. The
# fast simulation's worker threads need the thread library.
find_package(Threads REQUIRED)
target_link_libraries(pelmora_core PUBLIC Threads::Threads)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  set_source_files_properties(
    ${SRC}/optimization/core/SimulationKernelAvx2.cpp ${SRC}/model/PairwiseKernelAvx2.cpp
    ${SRC}/optimization/exact/core/FrontierKernelAvx2.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2")
  set_source_files_properties(
    ${SRC}/optimization/core/SimulationKernelAvx512.cpp ${SRC}/model/PairwiseKernelAvx512.cpp
    ${SRC}/optimization/exact/core/FrontierKernelAvx512.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx512f")
endif()
