// The firmware page's scenes: no file, a usable file, an unusable one, one refused for a malformed
// image secret, one gone before FLASH, one rewritten while its confirmation stood, the confirmation,
// an update halfway, the two kinds of ending, a success whose acknowledgement met a message
// thread held past its wait, one beside a second unit of the model whose port flickered, a unit
// pulled out halfway, and names from outside: a
// long image name in the confirmation and on the status line, and a port name with line breaks.

#include "screenshots/Screenshots.h"
#include "look/SettingsFile.h"
#include "support/FileChooserTesting.h"
#include "support/FirmwareImageBuilder.h"
#include "support/MessageThreadStall.h"

namespace
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;

    /** A shell on the FIRMWARE page of a connected Veloria. */
    struct FirmwareScene
    {
        explicit FirmwareScene (const juce::String& portName = {})
            : unit (h.addUnit (Model::veloria, portName))
        {
            writeSetting (firmwareImageSecretSettingKey, FirmwareImageBuilder::testSecretHex());
            folder.createDirectory();
            unit.setVersionText ("2.4.1");
            h.rescan();
            h.open ("veloria");
            h.shell->showPage (VTMShell::PageKind::firmware);
            h.showInWindow();
        }

        ~FirmwareScene()
        {
            folder.deleteRecursively();
        }

        /** Writes an image of four data blocks and the final block. */
        juce::File writeImage (const char* name, const char* model = "veloria", const char* version = "2.5.0")
        {
            FirmwareImageBuilder builder;
            builder.modelKey = FirmwareImageBuilder::textField (model);
            builder.version = FirmwareImageBuilder::textField (version);

            for (juce::uint8 i = 0; i < 5; ++i)
            {
                const auto m = SimulatedUnit::makeRequest (i < 4 ? 0x7E : 0x7F, { i });
                builder.withMessages ({ { m.getRawData(), m.getRawData() + m.getRawDataSize() } });
            }

            const auto file = folder.getChildFile (name);
            builder.writeTo (file);
            return file;
        }

        /** Writes an image and picks it with the chooser. */
        void choose (const char* name, const char* model = "veloria")
        {
            const auto file = writeImage (name, model);

            page.getBrowseButton().triggerClick();
            pumpUntil ([] { return findOpenFileBrowser() != nullptr; });
            answerFileChooser (file);
            pumpFor (200);   // the button's click flash
        }

        /** START UPDATE, and waits for FLASH FIRMWARE to ask. */
        void askToFlash()
        {
            page.getStartButton().triggerClick();
            pumpUntil ([this] { return page.getConfirmDialog() != nullptr; }, 1000);
        }

        /** FLASH in the question that stands, and waits for it to close. */
        void pressFlash()
        {
            if (auto* dialog = page.getConfirmDialog())
                dialog->getConfirmButton().triggerClick();

            pumpUntil ([this] { return page.getConfirmDialog() == nullptr; }, 1000);
        }

        void confirm()
        {
            askToFlash();
            pressFlash();
        }

        /** Starts an update whose third block's answer never comes, and waits until it is there;
            the manual clock keeps that block's deadline from passing.
        */
        void startUntilHalfway()
        {
            choose ("veloria-2.5.0.vtmfw");
            unit.addFault (0x7E, Fault(), 2);
            unit.addFault (0x7E, Fault::dropped());
            confirm();
            pumpUntil ([this] { return page.getPercentLabel().getText() == "50%"; }, 3000);
        }

        /** The bar eases towards its value; a picture waits until it is there. */
        juce::Image snapshot()
        {
            pumpFor (1000);
            return snapshotWindow (h.showInWindow());
        }

        ShellHarness h;
        SimulatedUnit& unit;
        FirmwarePage& page = h.shell->getFirmwarePage();
        juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("images") };
    };

    const RegisterScreenshot noFile ("firmware-no-file", []
    {
        FirmwareScene s;
        return s.snapshot();
    });

    const RegisterScreenshot validFile ("firmware-valid-file", []
    {
        FirmwareScene s;
        s.choose ("veloria-2.5.0.vtmfw");
        return s.snapshot();
    });

    const RegisterScreenshot invalidFile ("firmware-invalid-file", []
    {
        FirmwareScene s;
        s.choose ("ithrane-2.5.0.vtmfw", "ithrane");
        return s.snapshot();
    });

    const RegisterScreenshot malformedSecret ("firmware-secret-malformed", []
    {
        FirmwareScene s;
        writeSetting (firmwareImageSecretSettingKey, FirmwareImageBuilder::testSecretHex().dropLastCharacters (1));
        s.choose ("veloria-2.5.0.vtmfw");
        return s.snapshot();
    });

    const RegisterScreenshot imageGone ("firmware-image-gone", []
    {
        FirmwareScene s;
        s.choose ("veloria-2.5.0.vtmfw");
        s.folder.getChildFile ("veloria-2.5.0.vtmfw").deleteFile();
        s.confirm();
        return s.snapshot();
    });

    const RegisterScreenshot imageRewritten ("firmware-image-rewritten", []
    {
        // Another version lands under the same name while FLASH FIRMWARE names 2.5.0.
        FirmwareScene s;
        s.choose ("veloria.vtmfw");
        s.askToFlash();
        s.writeImage ("veloria.vtmfw", "veloria", "2.4.0");
        s.pressFlash();
        pumpUntil ([&s] { return ! s.page.isBusy(); }, 1000);
        return s.snapshot();
    });

    const RegisterScreenshot confirmation ("firmware-confirm-dialog", []
    {
        FirmwareScene s;
        s.choose ("veloria-2.5.0.vtmfw");
        s.askToFlash();
        return s.snapshot();
    });

    const RegisterScreenshot halfway ("firmware-flashing-half", []
    {
        FirmwareScene s;
        s.startUntilHalfway();
        return s.snapshot();
    });

    /** A whole update from the page, the unit answering as arranged, and its result on show. */
    juce::Image afterUpdate (const std::function<void (SimulatedUnit&)>& arrange)
    {
        FirmwareScene s;
        s.choose ("veloria-2.5.0.vtmfw");
        arrange (s.unit);
        s.confirm();
        pumpUntil ([&s] { return ! s.page.isBusy(); }, 5000);
        s.h.settle();
        return s.snapshot();
    }

    const RegisterScreenshot success ("firmware-success", []
    {
        return afterUpdate ([] (SimulatedUnit&) {});
    });

    const RegisterScreenshot successAfterHeldThread ("firmware-success-after-held-thread", []
    {
        // The second block's acknowledgement comes 0.5 s after it went, while the computer holds
        // the program's message thread until 3.1 s, past the 3 s wait: the flash goes on.
        FirmwareScene s;
        s.choose ("veloria-2.5.0.vtmfw");
        s.unit.addFault (0x7E, Fault());
        s.unit.addFault (0x7E, Fault::heldBack());
        MessageThreadStall stall (s.h.backend, s.h.clock, s.unit, 0x7E, 2, { 500, 3100 });
        s.confirm();
        pumpUntil ([&s] { return ! s.page.isBusy(); }, 5000);
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot successBesideTwin ("firmware-success-beside-flickering-twin", []
    {
        // A second Veloria's port drops out as the flashed one is told to restart, and comes back
        // before it: the flashed unit is the one selected at the end.
        FirmwareScene s;
        auto& twin = s.h.addUnit (Model::veloria, "Veloria", "veloria-twin");
        twin.setVersionText ("1.2.3");
        s.h.rescan();
        s.h.shell->getUnitPicker().onUnitChosen (s.unit.getIdentifier());
        s.h.settle();
        s.choose ("veloria-2.5.0.vtmfw");

        const auto listener = s.h.backend.addSentListener ([&twin] (const juce::String&, const juce::MidiMessage& m)
        {
            if (m.getRawDataSize() >= 8 && m.getRawData()[6] == 0x7F)
                juce::MessageManager::callAsync ([&twin] { twin.unplug(); });
            else if (m.getRawDataSize() >= 8 && m.getRawData()[6] == '}' && ! twin.isPluggedIn())
                juce::MessageManager::callAsync ([&twin] { twin.plugIn(); });
        });

        s.confirm();
        pumpUntil ([&s] { return ! s.page.isBusy(); }, 5000);
        s.h.backend.removeSentListener (listener);
        twin.plugIn();
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot failure ("firmware-failure", []
    {
        return afterUpdate ([] (SimulatedUnit& unit)
        {
            unit.addFault (0x7E, Fault(), 2);
            unit.addFault (0x7E, Fault::rejected());
        });
    });

    const RegisterScreenshot pulledOut ("firmware-unit-pulled-out", []
    {
        // Pulled out while the third block travels: the update gives up once its deadline passes.
        FirmwareScene s;
        s.startUntilHalfway();
        s.unit.unplug();
        s.h.rescan();
        repeatUntil ([&s] { return ! s.page.isBusy(); }, [&s] { s.h.clock.advance (1000); pumpFor (20); }, 5000);
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot longNameConfirmation ("firmware-confirm-long-name", []
    {
        FirmwareScene s;
        s.choose ("VELORIA_FW_2.1.0-rc3_signed_production_build_20240611_wavetable_synth.vtmfw");
        s.askToFlash();
        return s.snapshot();
    });

    const RegisterScreenshot longNameGone ("firmware-image-gone-long-name", []
    {
        // Deleted between START UPDATE and FLASH: the line still says why nothing was flashed.
        FirmwareScene s;
        const juce::String name ("Veloria firmware 2.1.0 release candidate three, signed production build of the eleventh "
                                 "of June for the wavetable synthesizer, evening session bells and drones.vtmfw");
        s.choose (name.toRawUTF8());
        s.askToFlash();
        s.folder.getChildFile (name).deleteFile();
        s.pressFlash();
        return s.snapshot();
    });

    const RegisterScreenshot portWithLineBreaks ("firmware-port-line-breaks", []
    {
        // As a unit's USB descriptor may name its port.
        FirmwareScene s ("Veloria\nWavetable Synthesizer\r\nUSB MIDI\tPort 1\nRev B");
        return s.snapshot();
    });
}
