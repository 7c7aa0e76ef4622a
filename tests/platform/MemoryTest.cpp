#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <thread>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/core/UnsetVector.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using platform::MemoryBlock;

TEST(MemoryBlock, IsZeroFilledAndLocksNest)
{
    auto block = MemoryBlock::Allocate(4096);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Size(), 4096u);
    auto* p = static_cast<std::uint8_t*>(block->Lock());
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(block->Lock(), p);
    EXPECT_TRUE(block->Unlock());   // one lock left
    EXPECT_FALSE(block->Unlock());  // now unlocked
    EXPECT_FALSE(block->Unlock());  // never below zero
    EXPECT_EQ(block->LockCount(), 0);
}

TEST(MemoryBlock, ZeroBytesStillHasAnAddressAndImpossibleSizesFail)
{
    auto empty = MemoryBlock::Allocate(0);
    ASSERT_TRUE(empty);
    EXPECT_NE(empty->Lock(), nullptr);
    EXPECT_FALSE(MemoryBlock::Allocate(SIZE_MAX / 2));
}

namespace {
// Armed by a test: the next allocation through the non-throwing operator new fails.
std::atomic<bool> failNextNothrowNew{false};
}  // namespace

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    if (failNextNothrowNew.exchange(false))
        return nullptr;
    try {
        return ::operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}

// When the block's memory was had but its wrapper was not, the memory goes back: a mapped
// buffer would stay with the program otherwise, unseen by the sanitizer build's leak check.
TEST(MemoryBlock, AFailedWrapperGivesItsMemoryBack)
{
    constexpr std::size_t bytes = std::size_t{64} << 20;
    platform::ReturnFreedMemory();
    const std::size_t before = platform::MappedBufferBytes();
    failNextNothrowNew = true;
    EXPECT_FALSE(MemoryBlock::Allocate(bytes));
    EXPECT_FALSE(failNextNothrowNew.load());
    platform::ReturnFreedMemory();
    EXPECT_EQ(platform::MappedBufferBytes(), before);
    EXPECT_TRUE(MemoryBlock::Allocate(bytes));
}

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

//! The mapped bytes once the kept buffers went back: those in use.
std::size_t InUse()
{
    platform::ReturnFreedMemory();
    return platform::MappedBufferBytes();
}

}  // namespace

// Once the process has started (every test program starts as the program does), a buffer
// of a mebibyte and more is a mapping of its own, a smaller one comes from the heap; a
// freed one is kept for a buffer of about its size until the memory is given back.
TEST(LargeBuffers, AreMappedFromAMebibyteAndKeptUntilGivenBack)
{
    ASSERT_TRUE(platform::ProcessStarted());
    const std::size_t base = InUse();
    struct Case {
        std::size_t Bytes;
        std::size_t Mapped;  // what the mapped bytes grow by
    };
    for (const Case c : {Case{MiB - 1, 0}, Case{MiB, MiB}, Case{MiB + 1, MiB + 4096}, Case{0, 0}}) {
        void* p = platform::AllocateLargeBuffer(c.Bytes, false);
        ASSERT_TRUE(p) << c.Bytes;
        EXPECT_EQ(platform::MappedBufferBytes(), base + c.Mapped) << c.Bytes;
        platform::FreeLargeBuffer(p);
        EXPECT_EQ(InUse(), base) << c.Bytes;
    }

    // A kept buffer serves the next of its size, zero-filled when asked; not one of half
    // its size, which is mapped on its own.
    auto* first = static_cast<std::uint8_t*>(platform::AllocateLargeBuffer(8 * MiB, false));
    ASSERT_TRUE(first);
    std::memset(first, 0xA5, 8 * MiB);
    platform::FreeLargeBuffer(first);
    EXPECT_EQ(platform::MappedBufferBytes(), base + 8 * MiB);  // kept
    void* half = platform::AllocateLargeBuffer(4 * MiB, false);
    EXPECT_NE(half, first);
    EXPECT_EQ(platform::MappedBufferBytes(), base + 12 * MiB);
    auto* again = static_cast<std::uint8_t*>(platform::AllocateLargeBuffer(8 * MiB - 100, true));
    ASSERT_EQ(again, first);
    EXPECT_EQ(std::count(again, again + 8 * MiB - 100, 0), std::ptrdiff_t(8 * MiB - 100));
    EXPECT_EQ(platform::MappedBufferBytes(), base + 12 * MiB);
    platform::FreeLargeBuffer(again);
    platform::FreeLargeBuffer(half);
    EXPECT_EQ(InUse(), base);
}

// What is kept is bounded: a buffer over 32 MiB goes back as soon as it is freed, and of
// the freed ones at most 64 MiB stay, the oldest going first.
TEST(LargeBuffers, KeepAtMostWhatTheHeapWould)
{
    const std::size_t base = InUse();
    void* huge = platform::AllocateLargeBuffer(33 * MiB, false);
    ASSERT_TRUE(huge);
    platform::FreeLargeBuffer(huge);
    EXPECT_EQ(platform::MappedBufferBytes(), base);
    std::vector<void*> buffers;
    for (int i = 0; i < 3; ++i)
        buffers.push_back(platform::AllocateLargeBuffer(30 * MiB, false));
    for (void* p : buffers)
        platform::FreeLargeBuffer(p);
    EXPECT_EQ(platform::MappedBufferBytes(), base + 60 * MiB);  // the first went
    void* newest = platform::AllocateLargeBuffer(30 * MiB, false);
    EXPECT_EQ(newest, buffers[2]);  // the best fit, and the freshest of equals
    platform::FreeLargeBuffer(newest);
    EXPECT_EQ(InUse(), base);
}

// Threads that take and free large buffers at once leave the road's count as it was.
TEST(LargeBuffers, ThreadsTakeAndFreeThemAtOnce)
{
    const std::size_t base = InUse();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 40; ++round) {
                const std::size_t bytes = (1 + (t + round) % 3) * MiB;
                auto* p = static_cast<std::uint8_t*>(platform::AllocateLargeBuffer(bytes, true));
                ASSERT_TRUE(p);
                ASSERT_EQ(p[bytes - 1], 0);
                p[0] = p[bytes - 1] = std::uint8_t(t + 1);
                platform::FreeLargeBuffer(p);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(InUse(), base);
}

// A mesh's arrays are large buffers too.
TEST(LargeBuffers, LargeUnsetVectorsAreMapped)
{
    const std::size_t base = InUse();
    {
        platform::TLargeUnsetVector<float> vertices(MiB / sizeof(float) * 3);
        EXPECT_EQ(platform::MappedBufferBytes(), base + 3 * MiB);
    }
    EXPECT_EQ(InUse(), base);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees the bytes past a mapped buffer's end, and a freed buffer kept for
// reuse, as it sees those of the heap's blocks.
TEST(LargeBuffers, PoisonWhatLiesPastTheEndAndWhatIsKept)
{
    auto* p = static_cast<char*>(platform::AllocateLargeBuffer(MiB + 5, false));
    ASSERT_TRUE(p);
    EXPECT_FALSE(__asan_address_is_poisoned(p + MiB + 4));
    EXPECT_TRUE(__asan_address_is_poisoned(p + MiB + 5));
    platform::FreeLargeBuffer(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    platform::ReturnFreedMemory();
}
#endif

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Every other allocation keeps the C library's allocator as it comes: once a 16 MiB block
// was freed, the C library serves a 4 MiB block from its heap (it raised its bound for
// mapping blocks on its own), where a process-wide bound would have mapped it.
TEST(LargeBuffers, OtherBlocksKeepTheCLibrarysOwnBound)
{
    void* big = std::malloc(16 * MiB);
    ASSERT_TRUE(big);
    static_cast<volatile char*>(big)[0] = 1;
    std::free(big);
    const std::size_t before = mallinfo2().hblkhd;
    void* block = std::malloc(4 * MiB);
    ASSERT_TRUE(block);
    EXPECT_EQ(mallinfo2().hblkhd, before);
    std::free(block);
}
#endif
