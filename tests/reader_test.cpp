#include "d88image.h"
#include "test_support.h"

using namespace d88test;

TEST(ByteOrder, AssemblesLittleEndianUnsigned)
{
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0xF2};
    EXPECT_EQ(getLE32(bytes), 0xF2345678u);
    EXPECT_EQ(getLE16(bytes + 2), 0xF234u);
}
