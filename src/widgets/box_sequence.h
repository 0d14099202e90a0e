// BoxSequence: the modal boxes of one page, one after another. A box runs a
// nested event loop, and a worker's report that arrives while it is open
// would open its own box on top of it (the list of files that could not be
// read under the question what to do with the new corpus). Through the
// sequence such a box waits until the open one, and every box asked for
// before it, has closed; boxes open in the order they were asked for. Used by
// the corpus builder pages. Interface thread only.
#pragma once

#include <deque>
#include <functional>

namespace lexmera {

class BoxSequence
{
public:
    // SHOW_BOX opens a modal box and returns once it is closed. It runs now
    // when no box of the sequence is open, and then the boxes asked for while
    // it was open, in turn; otherwise it waits its turn and this returns at
    // once.
    void show(std::function<void()> showBox);

private:
    bool m_showing = false;
    std::deque<std::function<void()>> m_waiting;
};

} // namespace lexmera
