#pragma once
// The frontier's n x n matrices on work areas (model/WorkArea.h), so that they get large pages
// where the system gives them: the walk reaches across their rows (a joining asset's row, two
// rows swapped) and sweeps their columns, and with small pages that costs a quarter of its time
// at two thousand assets.
#include <new>

#include <Eigen/Dense>

#include "model/WorkArea.h"

namespace pelmora {

using TWorkMatrix = Eigen::Map<Eigen::MatrixXd, Eigen::AlignedMax>;

// Points `matrix` at a fresh rows x cols work area that `area` then owns, its elements as the
// system leaves them; 0 x 0 lets the area go.
inline void PlaceWorkMatrix(TWorkArea& area, TWorkMatrix& matrix, Eigen::Index rows, Eigen::Index cols)
{
    area = rows * cols > 0 ? AllocateWorkArea(std::size_t(rows * cols)) : nullptr;
    // The way to point a map elsewhere: a new one in the old one's place.
    new (&matrix) TWorkMatrix(area.get(), rows, cols);
}

}  // namespace pelmora
