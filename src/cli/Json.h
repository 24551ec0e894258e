#pragma once
// A small JSON writer for the command-line tool: numbers with 17 significant digits so that they
// read back exactly, NaN and infinities as null. It builds the text in memory, or hands it to a
// stream piece by piece, so that a document of any size takes no more memory than a piece.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::cli {

class TJsonWriter {
public:
    // The text is kept; Text() gives it.
    TJsonWriter() = default;
    // The text goes to `sink` as it is written; Finish() hands over the rest.
    explicit TJsonWriter(std::ostream& sink) : FSink(&sink) {}

    TJsonWriter& BeginObject()
    {
        Separator();
        FOut += '{';
        FFirst.push_back(true);
        return *this;
    }
    TJsonWriter& EndObject()
    {
        FOut += '}';
        FFirst.pop_back();
        return Spill();
    }
    TJsonWriter& BeginArray()
    {
        Separator();
        FOut += '[';
        FFirst.push_back(true);
        return *this;
    }
    TJsonWriter& EndArray()
    {
        FOut += ']';
        FFirst.pop_back();
        return Spill();
    }
    TJsonWriter& Key(std::string_view key)
    {
        Separator();
        AppendString(key);
        FOut += ':';
        FAfterKey = true;
        return *this;
    }
    TJsonWriter& Number(double value)
    {
        Separator();
        if (!std::isfinite(value)) {
            FOut += "null";
        } else {
            // As printf's "%.17g" writes it in the "C" locale.
            char buf[40];
            const std::to_chars_result end =
                std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
            FOut.append(buf, end.ptr);
        }
        return Spill();
    }
    TJsonWriter& Integer(int64_t value)
    {
        Separator();
        FOut += std::to_string(value);
        return *this;
    }
    TJsonWriter& String(std::string_view value)
    {
        Separator();
        AppendString(value);
        return Spill();
    }
    TJsonWriter& Null()
    {
        Separator();
        FOut += "null";
        return *this;
    }
    TJsonWriter& Bool(bool value)
    {
        Separator();
        FOut += value ? "true" : "false";
        return *this;
    }
    TJsonWriter& Numbers(const std::vector<double>& values)
    {
        BeginArray();
        for (double v : values)
            Number(v);
        return EndArray();
    }
    const std::string& Text() const { return FOut; }
    // Hands what is left to the stream (with a stream only).
    void Finish()
    {
        if (FSink && !FOut.empty()) {
            FSink->write(FOut.data(), std::streamsize(FOut.size()));
            FOut.clear();
        }
    }

private:
    static constexpr std::size_t kPiece = std::size_t(1) << 16;
    TJsonWriter& Spill()
    {
        if (FSink && FOut.size() >= kPiece)
            Finish();
        return *this;
    }
    void Separator()
    {
        if (FAfterKey) {
            FAfterKey = false;
            return;
        }
        if (!FFirst.empty()) {
            if (!FFirst.back())
                FOut += ',';
            FFirst.back() = false;
        }
    }
    void AppendString(std::string_view s)
    {
        FOut += '"';
        for (unsigned char c : s) {
            switch (c) {
            case '"':
                FOut += "\\\"";
                break;
            case '\\':
                FOut += "\\\\";
                break;
            case '\n':
                FOut += "\\n";
                break;
            case '\r':
                FOut += "\\r";
                break;
            case '\t':
                FOut += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    FOut += buf;
                } else {
                    FOut += char(c);
                }
            }
        }
        FOut += '"';
    }
    std::ostream* FSink = nullptr;
    std::string FOut;
    std::vector<bool> FFirst;
    bool FAfterKey = false;
};

}  // namespace pelmora::cli
