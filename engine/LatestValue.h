#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// The latest of the values one thread writes, for one other thread to read,
// both without waiting: three slots, of which the writer and the reader each
// own one and exchange theirs with the one in the middle. A value written
// before the reader came back to it is simply replaced by the next.
template <typename Value>
class LatestValue
{
public:
    // Writer only.
    void write (const Value& value) noexcept
    {
        slots[(std::size_t) writerSlot] = value;
        writerSlot = middle.exchange (writerSlot | freshFlag) & slotMask;
    }

    // Reader only: true, with the value, when one was written since the last read.
    bool read (Value& value) noexcept
    {
        if ((middle.load() & freshFlag) == 0)
            return false;

        readerSlot = middle.exchange (readerSlot) & slotMask;
        value = slots[(std::size_t) readerSlot];
        return true;
    }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Value, 3> slots {};
    std::atomic<int> middle { 1 };
    int writerSlot = 0;
    int readerSlot = 2;
};
