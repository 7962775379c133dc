// Click and double-click events for widgets that have none of their own
// (line edits). A click is a left-button press and release inside the widget;
// the release that ends a double click is not a second click, so a double
// click gives one click followed by one double click. The double click is
// the watched widget's whole answer to it: the event goes no further, so a
// line edit does not select the word under the mouse as well. The window's
// double click replaces the input field's text: finding a word in a long
// replaced text costs about as much as loading it, and the selected word
// would, on X11, become the primary selection in place of what the click
// copied.
#pragma once

#include <QObject>
#include <QSet>

class ClickableFields : public QObject {
  Q_OBJECT
public:
  explicit ClickableFields(QObject *aParent = nullptr);

  // Starts reporting clicks and double clicks of aWidget.
  void watch(QWidget *aWidget);

signals:
  void clicked(QObject *aSender);
  void doubleClicked(QObject *aSender);

protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  QSet<QObject *> FPressed; // widgets with a left-button press awaiting its release
};
