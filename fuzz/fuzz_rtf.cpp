// Any bytes as an RTF document: reading must end in paragraphs of valid UTF-8 text, never in a
// crash, a hang or unbounded memory, whatever the groups, control words and escapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/core/RtfReader.h"
#include "model/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const pelmora::TRtfDocument document =
        pelmora::ParseRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = document.PlainText();
    if (pelmora::FindInvalidUtf8(text) != text.size())
        std::abort();
    return 0;
}
