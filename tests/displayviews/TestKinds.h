#pragma once

// Item kinds for tests: a text item with its own caption and value fields,
// a plain text item, a multi-line text item, a button and a painted item,
// registered under type ids no real kind uses; and settings of any type id,
// not registered, for tests of titles and signatures.

#include "core/serialization/SerializableChunk.h"
#include "core/units/Units.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "shell/ActionSheetMenu.h"

#include <QColor>
#include <QPainter>
#include <QThread>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace ostrel::test {

constexpr std::uint32_t kTextKind = 9001;
constexpr std::uint32_t kPlainKind = 9002;
constexpr std::uint32_t kMultilineKind = 9003;
constexpr std::uint32_t kButtonKind = 9004;
constexpr std::uint32_t kPaintKind = 9005;
// A kind no test registers.
constexpr std::uint32_t kUnknownKind = 9099;

// Settings of a kind without fields of its own. Each kind derives a class
// that registers it: a static member of a template would be registered only
// where it is used.
template <std::uint32_t Id, class Item> class PlainSettings : public CDisplayView::CItemSettings {
public:
    std::uint32_t GetTypeId() const override { return Id; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override { return new Item(*this, pageWindow); }
};

// A text item showing the caption with the speed unit and a value; its
// menu has that many entries.
class TestTextItem : public CDisplayView::CItemText {
public:
    TestTextItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
        const std::string& caption = "Speed", const std::string& value = "5.2", int menuEntryCount = 0,
        bool isInteractive = false)
        : CItemText(settings, pageWindow, isInteractive)
        , m_menuEntryCount(menuEntryCount)
    {
        SetCaption(caption, CUnits::kSpeedUnits[g_units->speedUnit].name);
        SetValue(value);
    }

    void addMenus(CActionSheetMenu& menu, VT_HWND) override
    {
        for (int i = 0; i < m_menuEntryCount; ++i)
            menu.AddFunc("Entry " + std::to_string(i), [] {});
    }

private:
    int m_menuEntryCount;
};

// A text item whose caption, value and menu size are saved with the layout;
// it is interactive when it has a menu or is made so.
class TextSettings : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<TextSettings> cType { kTextKind };
    std::uint32_t GetTypeId() const override { return kTextKind; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override
    {
        return new TestTextItem(*this, pageWindow, caption, value, menuEntryCount, interactive || menuEntryCount > 0);
    }
    bool Serialize(IOStream& stream) override
    {
        if (!CItemSettings::Serialize(stream))
            return false;
        Chunk chunk(stream);
        return chunk.TransferString(caption) && chunk.TransferString(value) && chunk.Transfer(menuEntryCount);
    }

    std::string caption = "Speed";
    std::string value = "5.2";
    std::int32_t menuEntryCount = 0;
    bool interactive = false;
};

class TestMultilineItem : public CDisplayView::CItemMultilineText {
public:
    TestMultilineItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
        : CItemMultilineText(settings, pageWindow, false)
    {
        SetValue("Line one\nLine two");
    }
};

class TestButtonItem : public CDisplayView::CItemButton {
public:
    TestButtonItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
        : CItemButton(settings, pageWindow)
    {
        SetLabel("Mark");
    }
    void OnClick() override { ++clicks; }
    int clicks = 0;
};

// Fills its window with one colour and notes the thread it paints on.
class TestPaintItem : public CDisplayView::CItemDraw {
public:
    TestPaintItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
        : CItemDraw(settings, pageWindow, false)
    { }
    void Draw(QPainter& painter, double width, double height) override
    {
        ++draws;
        paintThread = QThread::currentThread();
        painter.fillRect(QRectF(0, 0, width, height), QColor(0, 0, 255));
    }
    int draws = 0;
    QThread* paintThread = nullptr;
};

class PlainTextSettings : public PlainSettings<kPlainKind, TestTextItem> {
public:
    static inline const CItemKindType<PlainTextSettings> cType { kPlainKind };
};

class MultilineSettings : public PlainSettings<kMultilineKind, TestMultilineItem> {
public:
    static inline const CItemKindType<MultilineSettings> cType { kMultilineKind };
};

class ButtonSettings : public PlainSettings<kButtonKind, TestButtonItem> {
public:
    static inline const CItemKindType<ButtonSettings> cType { kButtonKind };
};

class PaintSettings : public PlainSettings<kPaintKind, TestPaintItem> {
public:
    static inline const CItemKindType<PaintSettings> cType { kPaintKind };
};

// Settings of any type id, not registered; their items are plain text items.
class AnyKindSettings : public CDisplayView::CItemSettings {
public:
    explicit AnyKindSettings(std::uint32_t typeId)
        : m_typeId(typeId)
    { }
    std::uint32_t GetTypeId() const override { return m_typeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override
    {
        return new TestTextItem(*this, pageWindow);
    }

private:
    std::uint32_t m_typeId;
};

// The settings put at the cells and layer.
template <class Settings>
std::unique_ptr<Settings> PlacedAt(std::unique_ptr<Settings> settings, std::int32_t row, std::int32_t column,
    std::int32_t height, std::int32_t width, std::int32_t layer)
{
    if (!settings)
        throw std::invalid_argument("no settings to place");
    settings->row = row;
    settings->column = column;
    settings->height = height;
    settings->width = width;
    settings->layer = layer;
    return settings;
}

// Settings at the cells and layer.
template <class Settings = PlainTextSettings>
std::unique_ptr<Settings> Placed(std::int32_t row, std::int32_t column, std::int32_t height, std::int32_t width,
    std::int32_t layer = CDisplayView::CItemSettings::kDefaultLayer)
{
    return PlacedAt(std::make_unique<Settings>(), row, column, height, width, layer);
}

// Settings of a registered kind (a catalogue kind) at the cells and layer.
inline std::unique_ptr<CDisplayView::CItemSettings> Catalogued(std::uint32_t typeId, std::int32_t row,
    std::int32_t column, std::int32_t height, std::int32_t width,
    std::int32_t layer = CDisplayView::CItemSettings::kDefaultLayer)
{
    return PlacedAt(std::unique_ptr<CDisplayView::CItemSettings>(
                        dynamic_cast<CDisplayView::CItemSettings*>(CSerializable::Type::Create(typeId))),
        row, column, height, width, layer);
}

} // namespace ostrel::test
