// DlgAbout: the About box with product, version, maker, build time and crypto library version.
#pragma once

#include "dlg_base.h"

class DlgAbout : public DlgBase {
public:
    INT_PTR onInitDialog(HWND dlg, WPARAM focusControl, LPARAM initParam) override;
    INT_PTR onCommand(HWND dlg, unsigned id, HWND control, unsigned code) override;
};
