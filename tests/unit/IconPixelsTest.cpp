/*
 * Checks ArgbIconPixels, which copies a row-padded buffer of three- or four-channel pixels into a
 * tight vector of four bytes per pixel in alpha, red, green, blue order, or gives an empty vector
 * when the buffer, size or layout doesn't fit.
 */
#include "platform/IconPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(IconPixelsTest, RowsLoseTheirPaddingAndEachPixelBecomesAlphaRedGreenBlue) {
    // Two by two with four channels and two bytes of padding after each row.
    const std::vector<std::uint8_t> rgba = {
        0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0xee, 0xee,  //
        0x12, 0x22, 0x32, 0x00, 0x13, 0x23, 0x33, 0xff, 0xee, 0xee,
    };
    // Stride 10 is 2 pixels times 4 channels plus the two 0xee padding bytes, which never reach
    // the result; RGBA 10 20 30 40 becomes 40 10 20 30.
    EXPECT_EQ(platform::ArgbIconPixels(rgba.data(), 2, 2, 10, 4),
              (std::vector<std::uint8_t>{0x40, 0x10, 0x20, 0x30, 0x41, 0x11, 0x21, 0x31,  //
                                         0x00, 0x12, 0x22, 0x32, 0xff, 0x13, 0x23, 0x33}));
    // Without alpha every pixel is opaque.
    const std::vector<std::uint8_t> rgb = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00};
    EXPECT_EQ(platform::ArgbIconPixels(rgb.data(), 2, 1, 8, 3),
              (std::vector<std::uint8_t>{0xff, 0x01, 0x02, 0x03, 0xff, 0x04, 0x05, 0x06}));
}

TEST(IconPixelsTest, ASizeOrLayoutThatDoesNotFitGivesNothing) {
    const std::vector<std::uint8_t> pixels(64, 0x7f);
    EXPECT_TRUE(platform::ArgbIconPixels(nullptr, 2, 2, 8, 4).empty());
    EXPECT_TRUE(platform::ArgbIconPixels(pixels.data(), 0, 2, 8, 4).empty());
    EXPECT_TRUE(platform::ArgbIconPixels(pixels.data(), 2, -1, 8, 4).empty());
    // A stride of 7 is below 2 pixels times 4 channels, so one row would not fit in it.
    EXPECT_TRUE(platform::ArgbIconPixels(pixels.data(), 2, 2, 7, 4).empty()) << "row too short";
    EXPECT_TRUE(platform::ArgbIconPixels(pixels.data(), 2, 2, 8, 2).empty()) << "two channels";
    EXPECT_EQ(platform::ArgbIconPixels(pixels.data(), 2, 2, 8, 4).size(), 16u);
}

}  // namespace
