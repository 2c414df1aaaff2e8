// The shell's scenes: the home view with and without units, each model's view, the locked CONFIG
// tab with its tooltip, the unit picker's list and the About box.

#include "screenshots/Screenshots.h"
#include "app/AboutBox.h"

namespace
{
    using Model = SimulatedUnit::Model;

    // Runs plugIn before the rescan, so the shell finds those units in one pass. No model is
    // opened afterwards, which leaves the home view in the picture.
    juce::Image homeWith (const std::function<void (ShellHarness&)>& plugIn)
    {
        ShellHarness h;
        plugIn (h);
        h.rescan();
        return snapshotWindow (h.showInWindow());
    }

    // The model and modelId must name the same unit, as nothing here checks that they match. The
    // unit has to be found by the rescan before its view is opened.
    juce::Image modelView (Model model, const juce::String& modelId)
    {
        ShellHarness h;
        h.addUnit (model).setVersionText ("2.4.1");
        h.rescan();
        h.open (modelId);
        return snapshotWindow (h.showInWindow());
    }

    // Both units share model and name, so only the third argument and the version text differ. The
    // rescan is left to the caller.
    void twoVeloria (ShellHarness& h)
    {
        h.addUnit (Model::veloria, "Veloria", "veloria-a").setVersionText ("2.4.1");
        h.addUnit (Model::veloria, "Veloria", "veloria-b").setVersionText ("2.3.0");
    }

    const RegisterScreenshot homeEmpty ("home-no-unit", []
    {
        return homeWith ([] (ShellHarness&) {});
    });

    const RegisterScreenshot homeOne ("home-one-veloria", []
    {
        return homeWith ([] (ShellHarness& h) { h.addUnit (Model::veloria); });
    });

    const RegisterScreenshot homeThree ("home-two-veloria-ithrane-update-mode", []
    {
        return homeWith ([] (ShellHarness& h)
        {
            twoVeloria (h);
            h.addUnit (Model::ithrane).enterUpdateModeNow();
        });
    });

    const RegisterScreenshot veloriaView ("shell-veloria", [] { return modelView (Model::veloria, "veloria"); });
    const RegisterScreenshot ithraneView ("shell-ithrane", [] { return modelView (Model::ithrane, "ithrane"); });
    const RegisterScreenshot zandrelView ("shell-zandrel", [] { return modelView (Model::zandrel, "zandrel"); });

    const RegisterScreenshot lockedConfig ("shell-config-locked-tooltip", []
    {
        ShellHarness h;
        // Update mode is entered before the rescan, so the shell first meets the unit with its
        // CONFIG tab locked.
        h.addUnit (Model::ithrane).enterUpdateModeNow();
        h.rescan();
        h.open ("ithrane");
        auto& window = h.showInWindow();
        hoverOver (*h.shell, h.shell->getTabBounds (VTMShell::PageKind::config).getCentre());
        return snapshotWindow (window);
    });

    const RegisterScreenshot pickerOpen ("shell-picker-open", []
    {
        ShellHarness h;
        twoVeloria (h);
        h.rescan();
        h.open ("veloria");
        auto& window = h.showInWindow();
        auto& picker = h.shell->getUnitPicker();
        hoverOver (picker, picker.getPillBounds().getCentre().roundToInt(), 100);
        // The hover takes a point inside the picker, but the click takes one in the window, so the
        // picker's position is added: a picker at (500, 8) with its pill centre at (60, 15) is
        // clicked at (560, 23).
        window.click (picker.getBounds().getPosition() + picker.getPillBounds().getCentre().roundToInt());
        pumpFor (300);
        auto picture = snapshotWindow (window);
        // The menu must stay open until the picture is taken, and close while the harness still
        // exists.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (50);
        return picture;
    });

    const RegisterScreenshot about ("about-box", []
    {
        ShellHarness h;
        auto& window = h.showInWindow();
        showAboutBox (window.getHost());
        pumpFor (300);
        auto picture = snapshotWindow (window);

        // The pointer is null if the box has already closed itself.
        if (auto* w = aboutWindow.getComponent())
            delete w;

        pumpFor (50);
        return picture;
    });
}
