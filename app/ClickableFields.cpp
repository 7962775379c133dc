// Click and double-click events for line edits.
#include "ClickableFields.h"

#include <QMouseEvent>
#include <QWidget>

// Turns left-button events of the watched widgets into signals. A press puts the widget into
// FPressed; its release takes it out and emits clicked, while a double click takes it out and
// emits doubleClicked.
ClickableFields::ClickableFields(QObject *aParent) : QObject(aParent) {}

void ClickableFields::watch(QWidget *aWidget) {
  aWidget->installEventFilter(this);
  // Without this, a new object at the same address could inherit the pending press.
  connect(aWidget, &QObject::destroyed, this, [this](QObject *gone) { FPressed.remove(gone); });
}

bool ClickableFields::eventFilter(QObject *aWatched, QEvent *aEvent) {
  switch (aEvent->type()) {
  case QEvent::MouseButtonPress:
    if (static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton)
      FPressed.insert(aWatched);
    break;
  case QEvent::MouseButtonDblClick:
    if (static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton) {
      FPressed.remove(aWatched);
      emit doubleClicked(aWatched);
      return true;
    }
    break;
  case QEvent::MouseButtonRelease: {
    auto *mouse = static_cast<QMouseEvent *>(aEvent);
    auto *widget = qobject_cast<QWidget *>(aWatched);
    // The removal stands before the rectangle test, so a release outside the widget ends the
    // pending press too.
    if (mouse->button() == Qt::LeftButton && FPressed.remove(aWatched) && widget &&
        widget->rect().contains(mouse->position().toPoint()))
      emit clicked(aWatched);
    break;
  }
  default:
    break;
  }
  return false; // presses and releases still reach the widget (focus, caret, selection by dragging)
}
