// Writes the earlier panels as PNGs into a folder (the one given, or beside the executable):
// the main view on each of its three tabs, with a simulated unit connected and a tone loaded
// into the waveform panel, and the waveform view on its own, zoomed in.

#include "legacy/MainComponent.h"
#include "support/ComponentTesting.h"
#include "support/SimulatedUnit.h"
#include <cmath>
#include <iostream>

namespace
{
    juce::File writeTone (const juce::File& folder)
    {
        auto file = folder.getChildFile ("bright tone.wav");
        file.deleteFile();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 48000);

        // A little silence, then a tone with a few harmonics, so the tables visibly differ.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) i / 48000.0;
            const auto phase = 2.0 * juce::MathConstants<double>::pi * 110.0 * t;
            const auto tone = 0.5 * std::sin (phase) + 0.25 * std::sin (3.0 * phase) + 0.12 * std::sin (7.0 * phase);
            buffer.setSample (0, i, i < 2400 ? 0.0f : (float) tone);
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    void save (juce::Component& component, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (renderComponent (component), out);
        std::cout << file.getFullPathName() << "\n";
    }
}

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;

    auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                           : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    folder.createDirectory();

    VirtualMidiBackend backend;
    SimulatedUnit unit (backend, SimulatedUnit::Model::veloria, "Veloria MIDI 1");

    {
        MainComponent main (backend);
        pumpFor (200);

        auto tone = writeTone (juce::File::getSpecialLocation (juce::File::tempDirectory));
        main.waveformPanel.addChosenFiles ({ tone });
        main.waveformPanel.fileList.selectRow (0);
        main.waveformPanel.loadFile (0);
        main.waveformPanel.levelBox.setSelectedId (4, juce::sendNotificationSync);
        main.firmwarePanel.onFileChosen (tone);

        for (int tab = 0; tab < 3; ++tab)
        {
            main.showPanel (tab);
            save (main, folder.getChildFile ("LegacyPanel" + juce::String (tab) + ".png"));
        }

        WaveformView view;
        view.setSize (600, 200);
        view.setData (main.waveformPanel.view.getPoints(), "zoomed.wav", 48000.0, 1.0);
        view.setWindow (0.3f, 0.45f);
        {
            // Dragging up by 150 pixels zooms in about the pointer.
            TestWindow window (view, 600, 200);
            window.drag ({ 250, 150 }, { 250, 0 });
        }
        save (view, folder.getChildFile ("LegacyViewZoomed.png"));

        tone.deleteFile();
    }

    {
        MainComponent empty (backend);
        unit.unplug();
        pumpFor (1200);
        save (empty, folder.getChildFile ("LegacyPanelNoDevice.png"));
    }

    return 0;
}
