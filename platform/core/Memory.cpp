#include "Memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ASAN 1
#endif
#endif
#if defined(MORVANE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

std::unique_ptr<MemoryBlock> MemoryBlock::Allocate(std::size_t bytes)
{
    return Wrap(AllocateLargeBuffer(bytes, true), bytes);
}

std::unique_ptr<MemoryBlock> MemoryBlock::AllocateForOverwrite(std::size_t bytes)
{
    return Wrap(AllocateLargeBuffer(bytes, false), bytes);
}

std::unique_ptr<MemoryBlock> MemoryBlock::Wrap(void* p, std::size_t bytes)
{
    if (!p)
        return nullptr;
    auto* block = new (std::nothrow) MemoryBlock(p, bytes);
    if (!block)
        FreeLargeBuffer(p);  // the block could not be wrapped: it is given back, not lost
    return std::unique_ptr<MemoryBlock>(block);
}

MemoryBlock::~MemoryBlock() { FreeLargeBuffer(data_); }

void* MemoryBlock::Lock()
{
    ++locks_;
    return data_;
}

bool MemoryBlock::Unlock()
{
    if (locks_ > 0)
        --locks_;
    return locks_ > 0;
}

namespace {
std::atomic<std::int64_t> pretendedMemory{-1};

//! The value of a line "Name:   N kB" of /proc/meminfo in bytes; -1 when absent.
std::int64_t MemInfoBytes(const std::string& name)
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::int64_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes) {
        std::getline(info, unit);
        if (key == name + ":")
            return kilobytes * 1024;
    }
    return -1;
}

//! Room left under the memory limit of this process's control group (version 2); -1 when
//! the group has no limit or none can be read.
std::int64_t ControlGroupRoom()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) != 0)
            continue;
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        std::ifstream maxFile(folder + "/memory.max");
        std::ifstream currentFile(folder + "/memory.current");
        std::int64_t limit = 0, current = 0;
        if (maxFile >> limit && currentFile >> current)  // "max" reads as no number
            return std::max<std::int64_t>(0, limit - current);
    }
    return -1;
}
}  // namespace

namespace {

std::atomic<bool> started{false};

//! The largest buffer kept for reuse once freed, and the most kept in all: the C library's
//! own heap keeps blocks up to its largest mapping bound (32 MiB) and up to twice that above
//! its top.
constexpr std::size_t kKeptEach = std::size_t{32} << 20;
constexpr std::size_t kKeptAll = std::size_t{64} << 20;

std::size_t PageBytes()
{
    static const std::size_t bytes = std::size_t(::sysconf(_SC_PAGESIZE));
    return bytes;
}

#if defined(MORVANE_ASAN)
// Under AddressSanitizer each mapping ends at a page that may not be touched, and the bytes
// past the buffer's end, and a kept buffer wholly, are poisoned: the sanitizer sees reads and
// writes past the end and into freed buffers as it does on the heap.
constexpr bool kGuardPage = true;
void Poison(void* p, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(p, bytes); }
void Unpoison(void* p, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(p, bytes); }
#else
constexpr bool kGuardPage = false;
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif

//! A mapping of the road: its address and its length (whole pages, without the guard page).
struct TMapping {
    void* Address;
    std::size_t Length;
};

void Unmap(const TMapping& m)
{
    Unpoison(m.Address, m.Length);  // the addresses may come back in another mapping
    ::munmap(m.Address, m.Length + (kGuardPage ? PageBytes() : 0));
}

//! The large buffers' road: the mappings in use and those kept for reuse, oldest first.
class TMappedBuffers {
public:
    // Every mapping is at least a mebibyte: room for all that may be kept at once, so that
    // keeping one never allocates.
    TMappedBuffers() { kept_.reserve(kKeptAll / kMappedBufferBytes + 1); }

    void* Take(std::size_t bytes, bool zeroed)
    {
        if (bytes > std::size_t(PTRDIFF_MAX))
            return nullptr;  // as the heap refuses it
        const std::size_t length = (bytes + PageBytes() - 1) / PageBytes() * PageBytes();
        if (void* kept = TakeKept(length, bytes)) {
            if (zeroed)
                std::memset(kept, 0, bytes);
            return kept;
        }
        const std::size_t mapped = length + (kGuardPage ? PageBytes() : 0);
        void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        if (kGuardPage)
            ::mprotect(static_cast<char*>(p) + length, PageBytes(), PROT_NONE);
        std::lock_guard lock(mutex_);
        try {
            inUse_.emplace(p, length);
        } catch (const std::bad_alloc&) {
            Unmap({p, length});
            return nullptr;
        }
        inUseBytes_ += length;
        Poison(static_cast<char*>(p) + bytes, length - bytes);
        return p;  // fresh pages read as zero
    }

    //! Frees a buffer of the road; false when `p` is none of its mappings.
    bool Give(void* p)
    {
        std::unique_lock lock(mutex_);
        const auto found = inUse_.find(p);
        if (found == inUse_.end())
            return false;
        TMapping gone{p, found->second};
        inUse_.erase(found);
        inUseBytes_ -= gone.Length;
        if (gone.Length <= kKeptEach) {
            Poison(gone.Address, gone.Length);
            kept_.push_back(gone);
            keptBytes_ += gone.Length;
            gone = {};
        }
        // A buffer too large to keep, and the oldest kept beyond the bound, go back to the
        // system outside the lock.
        for (;;) {
            if (!gone.Address) {
                if (keptBytes_ <= kKeptAll)
                    return true;
                gone = kept_.front();
                kept_.erase(kept_.begin());
                keptBytes_ -= gone.Length;
            }
            lock.unlock();
            Unmap(gone);
            gone = {};
            lock.lock();
        }
    }

    void ReturnKept()
    {
        std::unique_lock lock(mutex_);
        while (!kept_.empty()) {
            const TMapping gone = kept_.back();
            kept_.pop_back();
            keptBytes_ -= gone.Length;
            lock.unlock();
            Unmap(gone);
            lock.lock();
        }
    }

    std::size_t Bytes()
    {
        std::lock_guard lock(mutex_);
        return inUseBytes_ + keptBytes_;
    }

private:
    //! The kept mapping that fits `length` best (of equals the last kept), if one is at most
    //! an eighth longer, taken into use for a buffer of `bytes`; null when none fits.
    void* TakeKept(std::size_t length, std::size_t bytes)
    {
        std::lock_guard lock(mutex_);
        auto best = kept_.end();
        for (auto k = kept_.begin(); k != kept_.end(); ++k)
            if (k->Length >= length && k->Length - length <= length / 8 &&
                (best == kept_.end() || k->Length <= best->Length))
                best = k;
        if (best == kept_.end())
            return nullptr;
        try {
            inUse_.emplace(best->Address, best->Length);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        const TMapping taken = *best;
        kept_.erase(best);
        keptBytes_ -= taken.Length;
        inUseBytes_ += taken.Length;
        Unpoison(taken.Address, bytes);
        return taken.Address;
    }

    std::mutex mutex_;
    std::unordered_map<void*, std::size_t> inUse_;  // address → length
    std::vector<TMapping> kept_;
    std::size_t inUseBytes_ = 0;
    std::size_t keptBytes_ = 0;
};

TMappedBuffers& MappedBuffers()
{
    static TMappedBuffers* buffers = new TMappedBuffers;  // never destroyed: frees may come late
    return *buffers;
}

}  // namespace

void StartProcess()
{
    MappedBuffers();
    started.store(true);
}

bool ProcessStarted() { return started.load(); }

bool MapsLargeBuffer(std::size_t bytes)
{
    return started.load(std::memory_order_relaxed) && bytes >= kMappedBufferBytes;
}

void* AllocateLargeBuffer(std::size_t bytes, bool zeroed)
{
    if (MapsLargeBuffer(bytes))
        return MappedBuffers().Take(bytes, zeroed);
    const std::size_t size = bytes == 0 ? 1 : bytes;
    return zeroed ? std::calloc(size, 1) : std::malloc(size);
}

void FreeLargeBuffer(void* buffer) noexcept
{
    if (!buffer)
        return;
    // Buffers had before the start came from the heap.
    if (!started.load(std::memory_order_relaxed) || !MappedBuffers().Give(buffer))
        std::free(buffer);
}

std::size_t MappedBufferBytes() { return MappedBuffers().Bytes(); }

void ReturnFreedMemory()
{
    MappedBuffers().ReturnKept();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void SetAvailablePhysicalMemoryForTesting(std::int64_t bytes) { pretendedMemory.store(bytes); }

std::int64_t AvailablePhysicalMemory()
{
    if (const std::int64_t pretended = pretendedMemory.load(); pretended >= 0)
        return pretended;
    std::int64_t available = MemInfoBytes("MemAvailable");
    if (available < 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            available = std::int64_t(pages) * pageSize;
    }
    const std::int64_t room = ControlGroupRoom();
    if (room >= 0 && (available < 0 || room < available))
        available = room;
    return available;
}

}  // namespace platform
