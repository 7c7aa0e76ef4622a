/*
 * Keeps a picture as a QImage whose pixel layout follows the bitmap's 24- or 32-bit format,
 * reading and changing it under the canvas's mutex. Changed fires OnChange only after that lock is
 * released. Resizing keeps the overlapping top-left pixels and fills the rest with the brush
 * colour. Saving writes an uncompressed bottom-up BMP with 4-byte-aligned rows, and loading
 * decodes a BMP into a new image outside the lock before swapping it in under the lock.
 */
#include "Bitmap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/BmpDecoder.h"
#include "platform/core/Files.h"
#include "platform/core/Parallel.h"

namespace platform {

namespace {

// 96 / 0.0254 = 3779.5, rounded to 3780.
constexpr int kDotsPerMeter = 3780; // 96 pixels per inch

void SetResolution(QImage& image)
{
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
}

// Appends the value least significant byte first, as BMP headers store it: 54 becomes 36 00 00 00,
// and a negative int32 keeps its two's-complement low bytes.
template <typename T> void PutLE(std::vector<std::uint8_t>& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

} // namespace

TBitmap::TBitmap() : canvas_(new TCanvas(*this)) {}

TBitmap::~TBitmap() = default;

QImage::Format TBitmap::QtFormat(TPixelFormat format)
{
    return format == pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32;
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange(this);
}

// Negative sizes count as 0, and an unchanged size returns without OnChange. A zero width or
// height leaves a null image.
void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    {
        std::lock_guard lock(canvas_->mutex_);
        QImage next;
        if (width > 0 && height > 0) {
            next = QImage(width, height, QtFormat(format_));
            if (next.isNull()) { // no memory for the picture: it stays as it was
                return;
            }
            SetResolution(next);
            const TBrush& brush = canvas_->Brush;
            // New pixels get the resolved brush colour only when the brush is solid, and black
            // otherwise. Then the overlapping w × h top-left block of the old rows is copied, so
            // growing 4×3 to 6×2 keeps the first 4 pixels of rows 0 and 1.
            const TColor fill = brush.Style == bsSolid ? canvas_->Resolve(brush.Color) : clBlack;
            next.fill(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
            if (!image_.isNull()) {
                const int bpp = format_ == pf24bit ? 3 : 4;
                const int w = std::min(width, width_);
                const int h = std::min(height, height_);
                for (int y = 0; y < h; ++y)
                    std::memcpy(next.scanLine(y), image_.constScanLine(y),
                                static_cast<std::size_t>(w) * bpp);
            }
        }
        image_ = std::move(next);
        width_ = width;
        height_ = height;
    }
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == format_)
        return;
    {
        std::lock_guard lock(canvas_->mutex_);
        // With no image, only format_ changes, and the next SetSize builds its image in that
        // format. A failed conversion returns with the format and image as they were, and without
        // OnChange.
        if (!image_.isNull() && QtFormat(format) != image_.format()) {
            QImage next = image_.convertToFormat(QtFormat(format));
            if (next.isNull())
                return;
            SetResolution(next);
            image_ = std::move(next);
        }
        format_ = format;
    }
    Changed();
}

int TBitmap::BitsPerPixel() const
{
    switch (format_) {
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

int TBitmap::BytesPerLine() const
{
    const int bpp = format_ == pf24bit ? 3 : 4;
    // Rows round up to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, stored in 16.
    return (width_ * bpp + 3) / 4 * 4;
}

std::uint8_t* TBitmap::ScanLine(int row)
{
    // Returns nullptr for a row out of range or an empty bitmap; row 0 is the top row of the
    // QImage.
    if (row < 0 || row >= height_ || image_.isNull())
        return nullptr;
    return image_.scanLine(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const
{
    if (row < 0 || row >= height_ || image_.isNull())
        return nullptr;
    return image_.constScanLine(row);
}

void TBitmap::Assign(const TBitmap* source)
{
    if (source == this)
        return;
    {
        // Both canvases in one step: a copy the other way round may run at the same time.
        const TCanvasPairLock lock(*canvas_, source ? *source->canvas_ : *canvas_);
        // A null source empties the picture but keeps format_ and palette_.
        if (!source) {
            image_ = QImage();
            width_ = height_ = 0;
        } else {
            image_ = source->image_.copy(); // a copy of its own, not shared with the source
            width_ = source->width_;
            height_ = source->height_;
            format_ = source->format_;
            palette_ = source->palette_;
        }
    }
    Changed();
}

bool TBitmap::SaveToFile(const std::string& path) const
{
    std::vector<std::uint8_t> out;
    {
        std::lock_guard lock(canvas_->mutex_);
        if (Empty())
            return false;
        const int bits = format_ == pf32bit ? 32 : 24;
        const std::uint64_t stride = (static_cast<std::uint64_t>(width_) * bits / 8 + 3) / 4 * 4;
        const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(height_);
        // The 14-byte file header plus the 40-byte info header also give the pixel offset 54.
        // Files past 4 GiB cannot fit the header's 32-bit size field, so such pictures are
        // refused.
        const std::uint64_t fileSize = 14 + 40 + pixelBytes;
        if (fileSize > 0xFFFFFFFFull)
            return false;
        out.reserve(static_cast<std::size_t>(fileSize));
        out.push_back('B');
        out.push_back('M');
        PutLE<std::uint32_t>(out, static_cast<std::uint32_t>(fileSize));
        PutLE<std::uint32_t>(out, 0);
        PutLE<std::uint32_t>(out, 14 + 40);
        PutLE<std::uint32_t>(out, 40);
        PutLE<std::int32_t>(out, width_);
        PutLE<std::int32_t>(out, height_); // positive: rows from the bottom up
        PutLE<std::uint16_t>(out, 1);
        PutLE<std::uint16_t>(out, static_cast<std::uint16_t>(bits));
        PutLE<std::uint32_t>(out, 0); // no compression
        PutLE<std::uint32_t>(out, static_cast<std::uint32_t>(pixelBytes));
        // The resolution, colours-used and important-colours fields are left at 0.
        PutLE<std::int32_t>(out, 0);
        PutLE<std::int32_t>(out, 0);
        PutLE<std::uint32_t>(out, 0);
        PutLE<std::uint32_t>(out, 0);
        const int srcBpp = format_ == pf24bit ? 3 : 4;
        const int dstBpp = bits / 8;
        // BMP rows go bottom-up, so image row height_ - 1 is written first. Each pixel's first
        // dstBpp bytes are copied and the row is zero-padded to stride: for width 5 at 24 bits, 15
        // bytes plus one zero.
        for (int y = height_ - 1; y >= 0; --y) {
            const std::uint8_t* row = image_.constScanLine(y);
            const std::size_t start = out.size();
            for (int x = 0; x < width_; ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * srcBpp;
                out.insert(out.end(), p, p + dstBpp);
            }
            out.resize(start + static_cast<std::size_t>(stride), 0);
        }
    }
    // Put in the place of the old picture only when whole; in a folder where no file may be
    // created, written over the old picture.
    return ReplaceFileContent(path, out.data(), static_cast<std::int64_t>(out.size()),
                              TInPlace::WhereFolderRefuses);
}

bool TBitmap::LoadFromFile(const std::string& path)
{
    BmpPicture picture;
    {
        std::vector<std::uint8_t> bytes;
        // The enclosing block frees the file bytes once decoded, before the image is allocated.
        if (!ReadRegularFile(path, bytes, MaxBmpFileBytes) || DecodeBmp(bytes, picture) != BmpStatus::Ok)
            return false;
    }
    // Only BitCount 32 gives pf32bit; every other depth is stored as 24-bit.
    const TPixelFormat format = picture.BitCount == 32 ? pf32bit : pf24bit;
    QImage next(picture.Width, picture.Height, QtFormat(format));
    if (next.isNull())
        return false;
    // The decoded pixels are blue, green, red, 0xFF: the bytes of both formats' pixels.
    const int bpp = format == pf24bit ? 3 : 4;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 4;
    // Decoded rows are width × 4 bytes, and row y goes to image row y: whole for 32 bits, and the
    // first three bytes of each pixel for 24 bits.
    for (int y = 0; y < picture.Height; ++y) {
        const std::uint8_t* from = picture.Pixels.data() + rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* to = next.scanLine(y);
        if (bpp == 4) {
            std::memcpy(to, from, rowBytes);
        } else {
            for (int x = 0; x < picture.Width; ++x)
                std::memcpy(to + 3 * static_cast<std::size_t>(x), from + 4 * static_cast<std::size_t>(x), 3);
        }
    }
    SetResolution(next);
    {
        // The image was built outside the lock and is only swapped in under it; palette_ is left
        // unchanged.
        std::lock_guard lock(canvas_->mutex_);
        width_ = next.width();
        height_ = next.height();
        format_ = format;
        image_ = std::move(next);
    }
    Changed();
    return true;
}

} // namespace platform
