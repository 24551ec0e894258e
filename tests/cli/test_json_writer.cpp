// The JSON writer of pelmora-cli: numbers that read back exactly, and a document handed to its
// stream while it is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "cli/Json.h"

using namespace pelmora::cli;

TEST(JsonWriter, NumbersAreWrittenAsPrintfWritesThemWithSeventeenDigits)
{
    const double values[] = {0.0,   -0.0,   1.0,     0.1,     -2.5,   1e-5,    123456789012345678.0,
                             1e300, 5e-324, 1.0 / 3, 45292.0, 0.0175, -1e-300, std::numeric_limits<double>::max()};
    for (const double v : values) {
        TJsonWriter json;
        json.Number(v);
        char expected[40];
        std::snprintf(expected, sizeof expected, "%.17g", v);
        EXPECT_EQ(json.Text(), expected);
    }
    TJsonWriter json;
    json.BeginArray().Number(std::nan("")).Number(INFINITY).Number(-INFINITY).EndArray();
    EXPECT_EQ(json.Text(), "[null,null,null]");
}

TEST(JsonWriter, AStreamGetsTheDocumentWhileItIsWritten)
{
    std::ostringstream out;
    TJsonWriter json(out);
    json.BeginObject().Key("values").BeginArray();
    int written = 0;
    while (out.str().empty() && written < 1000000) {
        json.Number(0.12345678901234567);
        ++written;
    }
    // Long before the end, the stream has the beginning and the writer holds only a piece.
    EXPECT_LT(written, 10000);
    EXPECT_EQ(out.str().rfind("{\"values\":[0.12345678901234566,", 0), 0u);
    json.EndArray().EndObject();
    json.Finish();
    const std::string text = out.str();
    EXPECT_EQ(text.substr(text.size() - 4), "66]}");
    EXPECT_EQ(std::size_t(std::count(text.begin(), text.end(), ',')), std::size_t(written - 1));
}
