// The queue of a page's modal boxes.
#include "widgets/box_sequence.h"

#include <utility>

namespace lexmera {

void BoxSequence::show(std::function<void()> showBox)
{
    m_waiting.push_back(std::move(showBox));
    if (m_showing)
        return;
    m_showing = true;
    while (!m_waiting.empty()) {
        const std::function<void()> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
    }
    m_showing = false;
}

} // namespace lexmera
