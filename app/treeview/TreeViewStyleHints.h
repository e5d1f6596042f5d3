/*
 * Holds look settings as plain values for QML to write and delegates to bind to. There are no
 * setters: every property is a MEMBER property, so the code moc generates does the comparing,
 * storing and signalling. A tree view keeps one instance as a value in its private class and hands
 * out its address through the styleHints property, so all delegates of one view share the same
 * hints.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Colours, sizes and the font a tree view's delegates draw with (QML type
// TreeViewStyleHints, made only by the view). The view never reads them.
// Each property announces a write that changes it.
class CTreeViewStyleHints : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TreeViewStyleHints)
    QML_UNCREATABLE("TreeViewStyleHints is not creatable")
    Q_PROPERTY(QColor indicator MEMBER m_indicator NOTIFY indicatorChanged)
    Q_PROPERTY(QColor indicatorCurrent MEMBER m_indicatorCurrent NOTIFY indicatorCurrentChanged)
    Q_PROPERTY(QColor indicatorHovered MEMBER m_indicatorHovered NOTIFY indicatorHoveredChanged)
    Q_PROPERTY(QColor overlay MEMBER m_overlay NOTIFY overlayChanged)
    Q_PROPERTY(QColor overlayHovered MEMBER m_overlayHovered NOTIFY overlayHoveredChanged)
    Q_PROPERTY(QColor foregroundOdd MEMBER m_foregroundOdd NOTIFY foregroundOddChanged)
    Q_PROPERTY(QColor backgroundOdd MEMBER m_backgroundOdd NOTIFY backgroundOddChanged)
    Q_PROPERTY(QColor foregroundEven MEMBER m_foregroundEven NOTIFY foregroundEvenChanged)
    Q_PROPERTY(QColor backgroundEven MEMBER m_backgroundEven NOTIFY backgroundEvenChanged)
    Q_PROPERTY(QColor foregroundCurrent MEMBER m_foregroundCurrent NOTIFY foregroundCurrentChanged)
    Q_PROPERTY(QColor backgroundCurrent MEMBER m_backgroundCurrent NOTIFY backgroundCurrentChanged)
    Q_PROPERTY(QColor foregroundHovered MEMBER m_foregroundHovered NOTIFY foregroundHoveredChanged)
    Q_PROPERTY(QColor backgroundHovered MEMBER m_backgroundHovered NOTIFY backgroundHoveredChanged)
    Q_PROPERTY(qreal indent MEMBER m_indent NOTIFY indentChanged)
    Q_PROPERTY(qreal columnPadding MEMBER m_columnPadding NOTIFY columnPaddingChanged)
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY fontChanged)

public:
    using QObject::QObject;

signals:
    // These signals are emitted by the generated property code. An assignment to a member inside
    // this class would emit nothing, so C++ code that needs bindings to follow has to go through
    // setProperty or emit the signal itself.
    void indicatorChanged();
    void indicatorCurrentChanged();
    void indicatorHoveredChanged();
    void overlayChanged();
    void overlayHoveredChanged();
    void foregroundOddChanged();
    void backgroundOddChanged();
    void foregroundEvenChanged();
    void backgroundEvenChanged();
    void foregroundCurrentChanged();
    void backgroundCurrentChanged();
    void foregroundHoveredChanged();
    void backgroundHoveredChanged();
    void indentChanged();
    void columnPaddingChanged();
    void fontChanged();

private:
    // A default-constructed QColor is invalid (isValid() returns false) and stays so until a style
    // writes it.
    QColor m_indicator;
    QColor m_indicatorCurrent;
    QColor m_indicatorHovered;
    QColor m_overlay;
    QColor m_overlayHovered;
    QColor m_foregroundOdd;
    QColor m_backgroundOdd;
    QColor m_foregroundEven;
    QColor m_backgroundEven;
    QColor m_foregroundCurrent;
    QColor m_backgroundCurrent;
    QColor m_foregroundHovered;
    QColor m_backgroundHovered;
    // A qreal has no default value of its own; without the initialisers a delegate could read
    // garbage before a style is applied.
    qreal m_indent = 0;
    qreal m_columnPadding = 0;
    // Starts as the application's default font.
    QFont m_font;
};
