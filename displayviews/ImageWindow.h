#pragma once

#include "displayviews/DisplayWindow.h"

#include <string>

// The window of a picture item, made by the display window factory: one
// picture over the whole window, cropped to fill it or fitted inside.
class IImageWindow : public virtual CDisplayView::IWindow {
public:
    // The picture's URL (a local file's or a resource's); an empty one shows
    // the built-in texture of the current theme.
    virtual void SetImageSource(const std::string& url) = 0;
    virtual void SetFill(bool fill) = 0;
};
