#pragma once

#include "support/ManualClock.h"
#include "support/VirtualMidiBackend.h"
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** A unit on the far side of a VirtualMidiBackend, answering SysEx requests as the hardware does.

    It owns a port pair named like a real unit's and listens to everything the program sends on
    that output. Every frame is checked in full (signature, fixed bytes, nibble pairs, lengths,
    value ranges, CRCs); a frame that fails is answered 'z' with status 2, and changes nothing.
    Answers go out through VirtualMidiBackend::sendFromDevice, so they reach the program's input
    callbacks on the backend's thread.

    Per command, a fault script can change what the next requests get: no answer, a late answer,
    two answers, busy, a rejection, or a malformed answer. The unit logs every frame it received,
    with the time it came.

    Requests are handled on the sender's thread. Delayed actions (late answers in clock mode, the
    port changes of the update mode) run on the message thread, so create, drive and destroy the
    unit there, and pump the message loop while waiting for them.
*/
class SimulatedUnit final
{
public:
    enum class Model { veloria, ithrane, zandrel };

    /** Adds the port pair (name, identifier) to the backend. An empty name means the model's
        name ("Veloria", "Ithrane" or "Zandrel"); an empty identifier means the name.
    */
    SimulatedUnit (VirtualMidiBackend& backend, Model model,
                   const juce::String& portName = {}, const juce::String& identifier = {});
    ~SimulatedUnit();

    //==============================================================================
    /** What one request gets instead of the normal answer. For 'z' (enter update mode) and '}'
        (restart), which are never answered, only drop (stay) and delayMs (switch ports later) count.
        Busy, rejected and lost requests are not carried out; a dropped or late answer's request is.
    */
    struct Fault
    {
        enum class Kind
        {
            none,          // the normal answer (still subject to delayMs and copies)
            drop,          // no answer at all; for 'z' and '}' the unit never leaves its mode
            lost,          // lost on its way in: logged, but nothing done and no answer
            busy,          // 'z' with status 1, nothing done
            reject,        // 'z' with `status` (2 or more), nothing done
            oddNibbles,    // the normal answer with one stray nibble byte at the end
            wrongLength,   // the normal answer with one payload byte too many
            outOfRange,    // 'w': mode 2, channel 16 or controller 38 by model; 's': format 2; 'o': first byte 0; 'q': table id
            wrongEcho,     // 'q': the chunk number echoed wrongly
            badCrc,        // 'q': the CRC of the chunk does not match
            custom         // answer with `answerCommand` (0: the normal letter), status 0 and `payload`
        };

        Kind kind = Kind::none;
        int delayMs = 0;                    // answer (or leave, or come back) this much later
        bool realTime = false;              // wait the delay even when a clock is attached
        bool held = false;                  // keep the answer until releaseHeldAnswers()
        bool dueOnClock = false;            // with a clock: keep the answer until sendDueAnswers() finds it due
        bool takesEffectLate = false;       // with dueOnClock, 'x' only: carried out as its answer goes, not as it comes
        int copies = 1;                     // 2 answers twice
        juce::uint8 status = 2;             // for reject
        std::vector<juce::uint8> payload;   // for custom
        juce::uint8 answerCommand = 0;      // for custom

        static Fault of (Kind k)                        { Fault f; f.kind = k; return f; }
        static Fault dropped()                          { return of (Kind::drop); }
        static Fault lostOnTheWay()                     { return of (Kind::lost); }
        static Fault late (int ms)                      { Fault f; f.delayMs = ms; return f; }
        static Fault heldBack()                         { Fault f; f.held = true; return f; }
        static Fault lateOnClock (int ms)               { Fault f; f.delayMs = ms; f.dueOnClock = true; return f; }
        /** A unit that stores a write only then acknowledges it, late. */
        static Fault storedLateOnClock (int ms)         { auto f = lateOnClock (ms); f.takesEffectLate = true; return f; }
        static Fault twice()                            { Fault f; f.copies = 2; return f; }
        static Fault busyAnswer()                       { return of (Kind::busy); }
        static Fault rejected (juce::uint8 status = 2)  { auto f = of (Kind::reject); f.status = status; return f; }
        static Fault malformed (Kind k)                 { return of (k); }
        static Fault customAnswer (std::vector<juce::uint8> p, juce::uint8 letter = 0)
        {
            auto f = of (Kind::custom);
            f.payload = std::move (p);
            f.answerCommand = letter;
            return f;
        }
    };

    /** The next `count` requests with this command get the fault, after those already queued. */
    void addFault (juce::uint8 command, const Fault& fault, int count = 1);
    /** What requests with this command get when no queued fault is left (normally Kind::none). */
    void setDefaultFault (juce::uint8 command, const Fault& fault);
    void clearFaults();

    /** Sends the answers that faults held back, in the order they were made. */
    void releaseHeldAnswers();

    /** Answers late on the attached clock (Fault::lateOnClock) fall due once the clock has moved
        their delay past the moment their request came; this sends those due now, in the order they
        fell due. Without it they wait, however far the clock moves, so that a test decides what
        the program sees first at a moment: an answer, or its own deadline passing.
    */
    void sendDueAnswers();
    /** When the next answer late on the clock falls due; none when none waits. */
    std::optional<juce::uint32> nextAnswerDue() const;

    /** A delay added to every answer (for measuring round trips). */
    void setAnswerDelay (int ms);

    /** With a clock attached (the one the program under test reads), delays advance it on the
        message thread, after the sender has returned, instead of waiting, so deadline tests need
        no sleeping. The preview's own time-out also reads this clock. Without one, delays are
        real and time is JUCE's millisecond counter.
    */
    void setClock (ManualClock* clock);

    //==============================================================================
    /** Settings as the unit holds them (the fields of the unit's model count). */
    struct Settings
    {
        int mode = 0;                 // Veloria, Ithrane
        int slope = 10000;            // Veloria: pitch slope x 10000
        int channel = 0;              // Ithrane, Zandrel
        int zandrelFlags = 3;         // bit 0 envelope CC on, bit 1 follows level
        int controller = 74;          // Zandrel
        bool calibrating = false;     // Veloria: 'x' is rejected while set
    };

    Settings getSettings() const;
    void setSettings (const Settings&);
    void setCalibrating (bool);

    /** The 16 version bytes of the 'o' answer (padded with zeros), or the text to put there. */
    void setVersionBytes (const std::vector<juce::uint8>&);
    void setVersionText (const juce::String&);

    //==============================================================================
    // Veloria wavetable memory: 4 banks x 4 waves x 8 tables; table id = bank x 32 + wave x 8 + table.
    static constexpr int numTables = 128;
    static constexpr int tableSize = 2048;

    std::vector<juce::uint8> getTable (int tableId) const;   // empty when never stored
    void setTable (int tableId, const std::vector<juce::uint8>& bytes);
    /** Stores the same bytes as all eight tables of a slot (bank x 4 + wave). */
    void fillSlot (int slot, const std::vector<juce::uint8>& bytes);
    /** Forgets all eight tables of a slot, as clearing it on the unit itself does. */
    void eraseSlot (int slot);

    struct Layout
    {
        int bankCount = 1;
        std::array<int, 4> waveCounts { 4, 4, 4, 4 };
    };

    Layout getLayout() const;
    void setLayout (const Layout&);

    /** The 9 directory bytes of an 's' answer, from the layout and the slots held (a slot is held
        when all eight of its tables are); or the override, when one is set.
    */
    std::vector<juce::uint8> getDirectory() const;
    void setDirectoryOverride (std::optional<std::vector<juce::uint8>>);

    /** Preview: playing once 'u' [1] came with all eight tables stored; it stops by itself when no
        'u' [1] came for the time-out, and forgets its tables when it stops.
    */
    bool isPreviewPlaying();
    std::vector<juce::uint8> getPreviewTable (int index);
    void setPreviewTimeout (int ms);   // 1500 ms unless set

    /** The unit's X/Y controls and flag byte, as the 'v' answer reports them. */
    void setControls (int x, int y);
    void setControlFlags (int flags);

    //==============================================================================
    // Ports and the update mode.
    juce::String getPortName() const;
    juce::String getIdentifier() const;
    juce::String getUpdatePortName() const;
    juce::String getUpdateIdentifier() const;
    /** Names of the port pair shown in update mode; by default name + "_DFU" and identifier + "-dfu". */
    void setUpdatePort (const juce::String& name, const juce::String& identifier);

    bool isInUpdateMode() const;
    bool isPluggedIn() const;
    /** Removes the current port pair (a unit pulled out), or adds it back. */
    void unplug();
    void plugIn();
    /** Renames the normal port pair (shown at once when the unit is in normal mode). */
    void rename (const juce::String& newName);
    /** Puts the unit into update mode at once, as if it had been left there by an earlier update. */
    void enterUpdateModeNow();
    /** Brings the unit back on its normal port at once, as if it had obeyed a restart. */
    void leaveUpdateModeNow();

    /** Every 0x7E and 0x7F block received in update mode, in order, resends included. */
    std::vector<juce::MidiMessage> getBlocks() const;

    //==============================================================================
    /** One frame the unit received on its current output. */
    struct Received
    {
        juce::String outputIdentifier;
        std::vector<juce::uint8> raw;       // the whole message, F0 to F7
        juce::uint32 time = 0;              // when it came: the attached clock, else JUCE's millisecond counter
        int command = -1;                   // byte 6, or -1 when there is none
        std::vector<juce::uint8> payload;   // decoded; an update-mode block's bytes after byte 7 as they came
        bool accepted = false;              // passed every check
        juce::String problem;               // why not
    };

    std::vector<Received> getLog() const;
    std::vector<Received> getLog (juce::uint8 command) const;
    int countReceived (juce::uint8 command) const;
    void clearLog();

    //==============================================================================
    // Independent wire helpers, for fixtures.
    static juce::uint32 crc32 (const juce::uint8* data, size_t size);
    static juce::MidiMessage makeRequest (juce::uint8 command, const std::vector<juce::uint8>& payload = {});
    static juce::MidiMessage makeAnswer (juce::uint8 command, juce::uint8 status, const std::vector<juce::uint8>& payload = {});

private:
    struct Reply
    {
        juce::uint8 command = 'z';
        juce::uint8 status = 0;
        std::vector<juce::uint8> payload;
        bool strayNibble = false;
    };

    enum class PortState { normal, update, unplugged };

    void messageSent (const juce::String& outputIdentifier, const juce::MidiMessage&);
    void handleNormalFrame (Received&);
    void handleUpdateFrame (Received&);
    Fault takeFault (juce::uint8 command);
    void respond (const Fault&, const std::function<std::optional<Reply>()>& handler);
    void answer (const Reply&, const Fault&);
    void queueDue (juce::uint32 delayMs, std::function<void()>);
    static juce::MidiMessage buildAnswer (const Reply&);
    void corrupt (Reply&, Fault::Kind) const;
    void runLater (int delayMs, bool realTime, std::function<void()>);
    struct PortPair { juce::String name, identifier; };
    std::optional<PortPair> pairOf (PortState) const;
    void changePorts (const std::optional<PortPair>& hide, const std::optional<PortPair>& show);
    void switchPorts (PortState to);
    void stopPreview();
    juce::uint32 now() const;
    void checkPreviewTimeout();

    // One place per command; each returns the answer, or nothing for silence.
    std::optional<Reply> writeSettings (const std::vector<juce::uint8>&);            // 'x'
    std::optional<Reply> readSettings();                                              // 'w'
    std::optional<Reply> readVersion();                                               // 'o'
    std::optional<Reply> readDirectory();                                             // 's'
    std::optional<Reply> readChunk (const std::vector<juce::uint8>&);                 // 'q'
    std::optional<Reply> storeTable (const std::vector<juce::uint8>&);                // 'p'
    std::optional<Reply> storeLayout (const std::vector<juce::uint8>&);               // 'r'
    std::optional<Reply> storePreviewTable (const std::vector<juce::uint8>&);         // 't'
    std::optional<Reply> switchPreview (const std::vector<juce::uint8>&);             // 'u'
    std::optional<Reply> readControls();                                              // 'v'
    void requestUpdateMode (const Fault&);                                            // 'z' (normal port)
    std::optional<Reply> erase();                                                     // '|'
    std::optional<Reply> receiveBlock();                                              // 0x7E, 0x7F
    void restart (const Fault&);                                                      // '}'

    static Reply rejection (juce::uint8 status = 2) { return { 'z', status, {} }; }

    VirtualMidiBackend& backend;
    const Model model;
    mutable std::recursive_mutex lock;
    std::shared_ptr<bool> alive;   // read and cleared on the message thread only
    int listenerHandle = 0;

    juce::String portName, identifier, updateName, updateId;
    PortState portState = PortState::normal, lastPlugged = PortState::normal;
    bool leaving = false, returning = false;

    std::vector<std::function<void()>> heldAnswers;

    struct DueAnswer
    {
        juce::uint32 due = 0;
        std::function<void()> send;
    };

    std::deque<DueAnswer> dueAnswers;       // in the order they fall due

    Settings settings;
    std::vector<juce::uint8> versionBytes;
    std::array<std::vector<juce::uint8>, numTables> tables;
    Layout layout;
    std::optional<std::vector<juce::uint8>> directoryOverride;
    std::array<std::vector<juce::uint8>, 8> previewTables;
    bool previewPlaying = false;
    juce::uint32 lastKeepAlive = 0;
    int previewTimeoutMs = 1500;
    int controlX = 0, controlY = 0, controlFlags = 1;

    std::map<juce::uint8, std::deque<Fault>> queuedFaults;
    std::map<juce::uint8, Fault> defaultFaults;
    int answerDelayMs = 0;
    ManualClock* clock = nullptr;

    std::vector<Received> log;
    std::vector<juce::MidiMessage> blocks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUnit)
};
