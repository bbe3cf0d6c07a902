// The diagram as drawn: its look, its time axis following the points, the user's own view, and
// "Очистить".
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include "operation/ui/DiagramPage.h"
#include "operation/ui/DiagramPlot.h"
#include "support/NamedWidget.h"
#include "support/SimCore.h"

namespace {

class DiagramPlotTest : public ::testing::Test, public SimCore {
 protected:
  // The page is sized and shown so the plot has a real axis rectangle for the mouse positions
  // below.
  DiagramPlotTest() : page(core->operation.context()) {
    page.resize(800, 500);
    page.show();
  }
  DiagramPlot* plot() { return page.plot(); }
  DiagramState& diagram() { return core->operation.state.diagram; }
  // Adds to the main series and refreshes the plot at once, so the range checks see the new point.
  void add(double x, double y) {
    diagram().add(DiagramState::Main, x, y);
    plot()->refresh();
  }
  void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // A release reports no held buttons, while press, move and double click report the button as
    // held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, plot()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(plot(), &event);
  }
  // The centre of the plotting area, inside the axes, where clicks, drags and the wheel act on the
  // view.
  QPoint centre() { return plot()->axisRect()->rect().center(); }

  DiagramPage page;
};

TEST_F(DiagramPlotTest, LooksAsTheWindowShowsIt) {
  EXPECT_EQ(plot()->objectName(), "Plot1");
  EXPECT_EQ(plot()->line()->name(), "Line1");
  EXPECT_EQ(plot()->xAxis->label(), "Время, сек");
  EXPECT_EQ(plot()->xAxis->ticker()->tickCount(), 21);
  EXPECT_EQ(plot()->yAxis->ticker()->tickCount(), 11);
  EXPECT_EQ(plot()->line()->pen().color(), QColor(Qt::red));
  const QCPScatterStyle marks = plot()->line()->scatterStyle();
  EXPECT_EQ(marks.shape(), QCPScatterStyle::ssSquare);
  EXPECT_EQ(marks.pen().color(), QColor(Qt::red));
  const QImage picture = plot()->toPixmap(200, 100).toImage();
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));
  // Labels as '###0.##': no grouping, at most two decimals, no trailing zeros.
  add(0, 0.25);
  // The point at 1999 stretches the time axis far enough to need a tick labelled 2000, which must
  // have no group separator.
  add(1999, 1234.5);
  plot()->replot();
  const QVector<QString> times = plot()->xAxis->tickVectorLabels();
  EXPECT_TRUE(times.contains("2000")) << times.join(' ').toStdString();
  // No label may hold a space or a comma, nor end in zero after a decimal point.
  for (const QString& label : times + plot()->yAxis->tickVectorLabels()) {
    EXPECT_FALSE(label.contains(' ') || label.contains(',')) << label.toStdString();
    EXPECT_FALSE(label.contains('.') && label.endsWith('0')) << label.toStdString();
  }
}

TEST_F(DiagramPlotTest, TimeAxisEndsAfterTheLastPoint) {
  // The time axis starts at 0 and ends above the last point: 0.1 gives 2 and 2.3 gives 4.
  add(0.1, 5);
  EXPECT_EQ(plot()->xAxis->range().upper, 2);
  add(2.3, 7);
  EXPECT_EQ(plot()->xAxis->range().lower, 0);
  EXPECT_EQ(plot()->xAxis->range().upper, 4);
  EXPECT_EQ(plot()->line()->dataCount(), 2);
}

// A bare click, or the right click that opens the menu, leaves the axis following new points;
// only a real drag or a zoom takes the view over, and a double click gives it back.
TEST_F(DiagramPlotTest, OnlyARealDragOrZoomTakesTheViewOver) {
  add(0.5, 1);
  // A press and release at the same spot with either button is no drag, so the axis keeps
  // following: 5.5 gives 7.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    mouse(QEvent::MouseButtonPress, button, centre());
    mouse(QEvent::MouseButtonRelease, button, centre());
  }
  EXPECT_FALSE(plot()->userView());
  add(5.5, 2);
  EXPECT_EQ(plot()->xAxis->range().upper, 7);

  mouse(QEvent::MouseButtonPress, Qt::LeftButton, centre());
  // A 60-pixel move between press and release is a real drag.
  mouse(QEvent::MouseMove, Qt::LeftButton, centre() + QPoint(60, 0));
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, centre() + QPoint(60, 0));
  EXPECT_TRUE(plot()->userView());
  const QCPRange dragged = plot()->xAxis->range();
  add(9.5, 3);
  // With the user's view in force, new points no longer move the range.
  EXPECT_EQ(plot()->xAxis->range(), dragged);

  mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, centre());
  EXPECT_FALSE(plot()->userView());
  // After the double click the axis follows the points again: 9.5 gives 11.
  EXPECT_EQ(plot()->xAxis->range().upper, 11);

  // One wheel notch of 120 zooms, and a zoom takes the view over as a drag does.
  QWheelEvent wheel(QPointF(centre()), QPointF(plot()->mapToGlobal(centre())), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(plot(), &wheel);
  EXPECT_TRUE(plot()->userView());
}

TEST_F(DiagramPlotTest, ClearEmptiesThePlotAndRestartsItsTime) {
  add(1, 1);
  add(2, 2);
  // The clock moves first, so that a restarted start tick can be told apart from the old one.
  clock.advance(12345);
  named<QPushButton>(page, "ButtonResetDiag")->click();
  plot()->refresh();
  EXPECT_EQ(plot()->line()->dataCount(), 0);
  EXPECT_EQ(diagram().startTick, clock.tick());
  // An empty plot keeps its range however often it is drawn.
  for (int i = 0; i < 3; ++i) plot()->refresh();
  // The empty plot's y range stays 0 to 1 over three more refreshes.
  EXPECT_EQ(plot()->yAxis->range(), QCPRange(0, 1));
}

}  // namespace
