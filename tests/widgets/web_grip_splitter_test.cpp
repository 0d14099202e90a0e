// Splitter handles: grip handles of the splitter's orientation, darker while
// the pointer is over them.
#include "widgets/web_grip_splitter.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(WebGripSplitterTest, HandlesFollowOrientationAndHover)
{
    // With two widgets the splitter has handles 0 and 1; Qt always hides handle 0, so handle 1 is
    // the one between the labels.
    WebGripSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QLabel("top"));
    splitter.addWidget(new QLabel("bottom"));
    // The cast fails unless the splitter creates its own handle type.
    auto *handle = qobject_cast<WebGripSplitterHandle *>(splitter.handle(1));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->orientation(), Qt::Vertical);
    EXPECT_TRUE(handle->hasMouseTracking());
    // The grip alpha is 140 at rest, rises to 200 while hovered, and goes back to 140 after Leave.
    EXPECT_EQ(handle->gripAlpha(), 140);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(handle, &enter);
    EXPECT_TRUE(handle->isHovered());
    EXPECT_EQ(handle->gripAlpha(), 200);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(handle, &leave);
    EXPECT_EQ(handle->gripAlpha(), 140);
}

} // namespace
} // namespace lexmera
