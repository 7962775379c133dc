// Click and double-click events for widgets that have none of their own
// (line edits). A click is a left-button press and release inside the widget;
// the release that ends a double click is not a second click, so a double
// click gives one click followed by one double click.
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
