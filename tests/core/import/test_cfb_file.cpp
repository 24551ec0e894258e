// The compound-file layer on its own: small streams live in the mini stream.
#include <gtest/gtest.h>

#include <fstream>

#include "import/core/xls/CfbFile.h"

using namespace pelmora;

TEST(CfbFile, ReadsStreamsFromSectorsAndFromTheMiniStream)
{
    std::ifstream in(std::string(PELMORA_FIXTURES) + "/xls/lo_formulas.xls", std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    const TCfbFile file(bytes);

    const auto compObj = file.ReadRootStream(u"\u0001compobj");  // names compare without case
    ASSERT_TRUE(compObj);
    ASSERT_EQ(compObj->size(), 73u);
    EXPECT_EQ(std::vector<uint8_t>(compObj->begin(), compObj->begin() + 4), (std::vector<uint8_t>{1, 0, 0xFE, 0xFF}));

    const auto workbook = file.ReadRootStream(u"Workbook");
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->size(), 22001u);
    EXPECT_EQ((*workbook)[0], 0x09);  // BOF
    EXPECT_FALSE(file.ReadRootStream(u"Book"));
}
