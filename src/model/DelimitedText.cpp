#include "model/DelimitedText.h"

namespace pelmora {

TDelimitedTextFormat TDelimitedTextFormat::Csv(const TFormatSettings& fs)
{
    return {fs.DecimalSeparator == "," ? ';' : ',', true};
}

void TDelimitedTextWriter::Field(std::string_view text)
{
    if (FLineStarted)
        FText += FFormat.Separator;
    FLineStarted = true;
    const char special[] = {FFormat.Separator, '"', '\r', '\n'};
    const bool quote =
        FFormat.Quoted && text.find_first_of(std::string_view(special, sizeof special)) != std::string_view::npos;
    if (!quote) {
        FText += text;
        return;
    }
    FText += '"';
    for (const char c : text) {
        if (c == '"')
            FText += '"';
        FText += c;
    }
    FText += '"';
}

void TDelimitedTextWriter::EndLine()
{
    FText += "\r\n";
    FLineStarted = false;
}

}  // namespace pelmora
