#pragma once
// Movable memory blocks (zero-filled unless made for overwriting) with a nesting lock count, in
// place of the kernel's global memory handles that hold channel matrices and profile buffers;
// the large buffers' own road to the system; the process's set-up.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

//! A block of memory (zero-filled unless made for overwriting) whose address is valid
//! only while it is locked. Locks nest: the pointer stays valid until the last matching unlock.
class MemoryBlock {
public:
    //! Allocates `bytes` zero-filled bytes; nullptr when the memory cannot be had.
    static std::unique_ptr<MemoryBlock> Allocate(std::size_t bytes);
    //! Allocates `bytes` bytes left as they come, for a caller that writes every one of them
    //! before anything reads them (a copy, so that the memory is touched once); nullptr when
    //! the memory cannot be had.
    static std::unique_ptr<MemoryBlock> AllocateForOverwrite(std::size_t bytes);

    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    //! Raises the lock count and returns the block's address.
    void* Lock();
    //! Lowers the lock count (never below 0); true while the block is still locked.
    bool Unlock();
    //! The current number of unmatched locks.
    int LockCount() const { return locks_; }
    //! The block's size in bytes.
    std::size_t Size() const { return size_; }
    //! The address without touching the lock count (for the owner's bulk work).
    void* Address() const { return data_; }

private:
    MemoryBlock(void* data, std::size_t size) : data_(data), size_(size) {}
    //! The block over the allocation p of `bytes` (freed when the block cannot be made).
    static std::unique_ptr<MemoryBlock> Wrap(void* p, std::size_t bytes);
    void* data_;
    std::size_t size_;
    int locks_ = 0;
};

//! The physical memory, in bytes, that the program can still fill without the system
//! running out: what the kernel reports as available (MemAvailable: free memory and what
//! it can reclaim), no more than the room left under the control group's memory limit;
//! the machine's whole physical memory when the report cannot be read, -1 when nothing is
//! known. Not what an allocation would be promised, which may be far more.
std::int64_t AvailablePhysicalMemory();
//! The program's process set-up, called first by its main, by every benchmark's main and by
//! every test program: from then on the large buffers that must go back to the system once
//! freed (AllocateLargeBuffer: pictures, channel values, meshes) are mapped on their own.
//! Every other allocation keeps the C library's allocator as it comes.
void StartProcess();
//! True once StartProcess has run.
bool ProcessStarted();

//! Bytes from which a large buffer is mapped on its own once the process has started.
constexpr std::size_t kMappedBufferBytes = std::size_t{1} << 20;

//! A buffer of `bytes` for a picture, a channel's values or a mesh's array, freed with
//! FreeLargeBuffer; zero-filled when `zeroed`, else left as it comes, for a caller that
//! writes every byte before reading any. From kMappedBufferBytes on, once the process has
//! started, it is a mapping of its own, which goes back to the system when freed; the most
//! recently freed ones (each of at most 32 MiB, 64 MiB in all: what the C library's heap
//! would keep) are kept for the next buffers of about their size, whose pages then need no
//! faulting in, until ReturnFreedMemory. Smaller buffers, and all before the start, come
//! from the heap; 0 bytes give a buffer of their own too. nullptr when the memory cannot be
//! had.
void* AllocateLargeBuffer(std::size_t bytes, bool zeroed);
//! True when AllocateLargeBuffer would map a buffer of `bytes` on its own: the process has
//! started and the buffer is at least kMappedBufferBytes long.
bool MapsLargeBuffer(std::size_t bytes);
//! Frees a buffer that AllocateLargeBuffer gave; null does nothing.
void FreeLargeBuffer(void* buffer) noexcept;
//! The bytes of the large buffers that are mapped: those in use and those kept for reuse.
std::size_t MappedBufferBytes();

//! Gives the system the large buffers kept for reuse and the whole pages of the heap's free
//! room (of every thread's heap): called once the step windows that were closed have gone.
void ReturnFreedMemory();

//! Makes AvailablePhysicalMemory answer `bytes` from now on; -1 restores the real query.
//! For tests of the callers' answers to a machine with little memory.
void SetAvailablePhysicalMemoryForTesting(std::int64_t bytes);

}  // namespace platform
