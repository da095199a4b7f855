#pragma once

// The borderless window shown in the middle of the screen while the
// program starts: the product name on a grey-to-white gradient.

#include "components/gradientpanel.h"

class TSplashWindow : public TOrb_gradient
{
    Q_OBJECT

public:
    explicit TSplashWindow(QWidget* parent = nullptr);
    // Shows the window centred and paints it at once.
    void ShowCentered();
};
