// Reading back the BMP file image that the render pipeline writes at the start of a frame.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <span>

// Reads a complete bottom-up 24-bit uncompressed BMP file image from the start of `bytes`
// into `bmp` (exactly the file's bytes) and `picture`, reusing their storage where it fits.
// False, with both unchanged, when the bytes do not hold one.
bool DecodeBmpFrame(std::span<const uint8_t> bytes, QByteArray& bmp, QImage& picture);
