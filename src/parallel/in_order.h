// Pieces of work made on threads of their own and handed on in their order on the calling
// thread: a writer that must put out piece after piece, while the pieces themselves can be made
// anywhere. Only a few pieces are held at any time.
#pragma once

#include <cstddef>
#include <functional>

// The number of slots MakeInOrder fills for `makers` makers: each has a piece in hand and one
// ready behind it, so no more than that is held.
std::size_t InOrderSlots(std::size_t makers);

// Makes pieces 0 to pieces - 1 on `makers` threads (at least one) and hands each, in order, to
// take on the calling thread. make(piece, slot) makes a piece into the caller's slot `slot`
// (below InOrderSlots(makers)), which nothing else touches until take(slot) has been called for
// it. take returns 0 to go on; its first non-zero result stops the makers and is returned (0 when
// every piece was taken). An exception from make or take stops every thread and is thrown again
// once all have ended.
int MakeInOrder(std::size_t pieces, std::size_t makers,
                const std::function<void(std::size_t piece, std::size_t slot)>& make,
                const std::function<int(std::size_t slot)>& take);
