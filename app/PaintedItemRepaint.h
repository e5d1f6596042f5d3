#pragma once

class QObject;

// Schedules a repaint of the whole item when it is a painted item; does
// nothing for any other object. The chart drawing code reaches it through
// UpdatePaintedItem once start-up has installed it.
void RepaintPaintedItem(QObject* item);
