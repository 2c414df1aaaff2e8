#include "support/SimulatedUnit.h"
#include <cstring>

namespace
{
    constexpr juce::uint8 signature[] = { 'V', 'T', 'M' };
    constexpr juce::uint8 answerId[] = { 0x00, 0x01 };
    constexpr size_t chunkSize = 256;
    constexpr size_t tableWithCrc = 1 + SimulatedUnit::tableSize + 4;

    juce::String modelName (SimulatedUnit::Model m)
    {
        switch (m)
        {
            case SimulatedUnit::Model::veloria: return "Veloria";
            case SimulatedUnit::Model::ithrane: return "Ithrane";
            case SimulatedUnit::Model::zandrel: return "Zandrel";
        }

        return {};
    }

    bool hasSignature (const juce::uint8* raw, int size)
    {
        return size >= 4 && raw[0] == 0xF0 && raw[1] == signature[0] && raw[2] == signature[1] && raw[3] == signature[2];
    }

    void appendNibbles (std::vector<juce::uint8>& out, const std::vector<juce::uint8>& bytes)
    {
        for (auto b : bytes)
        {
            out.push_back ((juce::uint8) (b >> 4));
            out.push_back ((juce::uint8) (b & 0x0F));
        }
    }

    juce::uint32 readBigEndian32 (const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
    }

    void appendBigEndian32 (std::vector<juce::uint8>& out, juce::uint32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back ((juce::uint8) (v >> shift));
    }

    // Which commands the unit expects without any payload.
    bool takesNoPayload (juce::uint8 command)
    {
        return command == 'w' || command == 'o' || command == 's' || command == 'v' || command == 'z'
            || command == '|' || command == '}';
    }

    // A table with its id or index in front and its CRC behind; false when length or CRC is off.
    bool checkTableWithCrc (const std::vector<juce::uint8>& p)
    {
        return p.size() == tableWithCrc
            && SimulatedUnit::crc32 (p.data() + 1, SimulatedUnit::tableSize) == readBigEndian32 (p.data() + 1 + SimulatedUnit::tableSize);
    }
}

//==============================================================================
SimulatedUnit::SimulatedUnit (VirtualMidiBackend& b, Model m, const juce::String& name, const juce::String& id)
    : backend (b), model (m), alive (std::make_shared<bool> (true))
{
    portName = name.isNotEmpty() ? name : modelName (m);
    identifier = id.isNotEmpty() ? id : portName;
    updateName = portName + "_DFU";
    updateId = identifier + "-dfu";
    setVersionText ("1.0.0");
    changePorts (std::nullopt, pairOf (PortState::normal));
    listenerHandle = backend.addSentListener ([this] (const juce::String& out, const juce::MidiMessage& msg) { messageSent (out, msg); });
}

SimulatedUnit::~SimulatedUnit()
{
    backend.removeSentListener (listenerHandle);
    *alive = false;
    changePorts (pairOf (portState), std::nullopt);
}

//==============================================================================
void SimulatedUnit::addFault (juce::uint8 command, const Fault& fault, int count)
{
    std::lock_guard<std::recursive_mutex> sl (lock);

    for (int i = 0; i < count; ++i)
        queuedFaults[command].push_back (fault);
}

void SimulatedUnit::setDefaultFault (juce::uint8 command, const Fault& fault)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    defaultFaults[command] = fault;
}

void SimulatedUnit::clearFaults()
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    queuedFaults.clear();
    defaultFaults.clear();
}

void SimulatedUnit::releaseHeldAnswers()
{
    std::vector<std::function<void()>> answers;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);
        answers.swap (heldAnswers);
    }

    for (auto& send : answers)
        send();
}

void SimulatedUnit::sendDueAnswers()
{
    std::vector<std::function<void()>> answers;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);
        const auto t = now();

        while (! dueAnswers.empty() && ! deadlinePassed (dueAnswers.front().due, t))
        {
            answers.push_back (std::move (dueAnswers.front().send));
            dueAnswers.pop_front();
        }
    }

    for (auto& send : answers)
        send();
}

std::optional<juce::uint32> SimulatedUnit::nextAnswerDue() const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return dueAnswers.empty() ? std::nullopt : std::optional (dueAnswers.front().due);
}

void SimulatedUnit::setAnswerDelay (int ms)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    answerDelayMs = juce::jmax (0, ms);
}

void SimulatedUnit::setClock (ManualClock* c)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    clock = c;
}

SimulatedUnit::Fault SimulatedUnit::takeFault (juce::uint8 command)
{
    auto& queue = queuedFaults[command];

    if (! queue.empty())
    {
        auto f = queue.front();
        queue.pop_front();
        return f;
    }

    auto it = defaultFaults.find (command);
    return it != defaultFaults.end() ? it->second : Fault {};
}

//==============================================================================
SimulatedUnit::Settings SimulatedUnit::getSettings() const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return settings;
}

void SimulatedUnit::setSettings (const Settings& s)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    settings = s;
}

void SimulatedUnit::setCalibrating (bool c)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    settings.calibrating = c;
}

void SimulatedUnit::setVersionBytes (const std::vector<juce::uint8>& bytes)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    versionBytes = bytes;
    versionBytes.resize (16, 0);
}

void SimulatedUnit::setVersionText (const juce::String& text)
{
    auto* utf8 = text.toRawUTF8();
    setVersionBytes (std::vector<juce::uint8> (utf8, utf8 + std::strlen (utf8)));
}

//==============================================================================
std::vector<juce::uint8> SimulatedUnit::getTable (int tableId) const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return juce::isPositiveAndBelow (tableId, numTables) ? tables[(size_t) tableId] : std::vector<juce::uint8>();
}

void SimulatedUnit::setTable (int tableId, const std::vector<juce::uint8>& bytes)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    jassert (juce::isPositiveAndBelow (tableId, numTables) && bytes.size() == (size_t) tableSize);

    if (juce::isPositiveAndBelow (tableId, numTables))
        tables[(size_t) tableId] = bytes;
}

void SimulatedUnit::fillSlot (int slot, const std::vector<juce::uint8>& bytes)
{
    for (int t = 0; t < 8; ++t)
        setTable (slot * 8 + t, bytes);
}

void SimulatedUnit::eraseSlot (int slot)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    jassert (juce::isPositiveAndBelow (slot, 16));

    if (juce::isPositiveAndBelow (slot, 16))
        for (int t = 0; t < 8; ++t)
            tables[(size_t) (slot * 8 + t)].clear();
}

SimulatedUnit::Layout SimulatedUnit::getLayout() const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return layout;
}

void SimulatedUnit::setLayout (const Layout& l)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    layout = l;
}

std::vector<juce::uint8> SimulatedUnit::getDirectory() const
{
    std::lock_guard<std::recursive_mutex> sl (lock);

    if (directoryOverride.has_value())
        return *directoryOverride;

    int mask = 0;
    bool complete = layout.bankCount > 0;

    for (int slot = 0; slot < 16; ++slot)
    {
        bool held = true;

        for (int t = 0; t < 8; ++t)
            held = held && ! tables[(size_t) (slot * 8 + t)].empty();

        if (held)
            mask |= 1 << slot;

        const int bank = slot / 4, wave = slot % 4;

        if (bank < layout.bankCount && wave < layout.waveCounts[(size_t) bank] && ! held)
            complete = false;
    }

    return { 3, (juce::uint8) layout.bankCount, (juce::uint8) (mask >> 8), (juce::uint8) (mask & 0xFF), (juce::uint8) (complete ? 1 : 0),
             (juce::uint8) layout.waveCounts[0], (juce::uint8) layout.waveCounts[1],
             (juce::uint8) layout.waveCounts[2], (juce::uint8) layout.waveCounts[3] };
}

void SimulatedUnit::setDirectoryOverride (std::optional<std::vector<juce::uint8>> d)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    directoryOverride = std::move (d);
}

bool SimulatedUnit::isPreviewPlaying()
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    checkPreviewTimeout();
    return previewPlaying;
}

std::vector<juce::uint8> SimulatedUnit::getPreviewTable (int index)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    checkPreviewTimeout();
    return juce::isPositiveAndBelow (index, 8) ? previewTables[(size_t) index] : std::vector<juce::uint8>();
}

void SimulatedUnit::setPreviewTimeout (int ms)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    previewTimeoutMs = ms;
}

void SimulatedUnit::setControls (int x, int y)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    controlX = x;
    controlY = y;
}

void SimulatedUnit::setControlFlags (int flags)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    controlFlags = flags;
}

juce::uint32 SimulatedUnit::now() const
{
    return clock != nullptr ? clock->now() : juce::Time::getMillisecondCounter();
}

// The unit stops a preview that nobody keeps alive, and frees its tables with it.
void SimulatedUnit::checkPreviewTimeout()
{
    if (previewPlaying && (juce::int32) (now() - lastKeepAlive) > previewTimeoutMs)
        stopPreview();
}

//==============================================================================
juce::String SimulatedUnit::getPortName() const          { std::lock_guard<std::recursive_mutex> sl (lock); return portName; }
juce::String SimulatedUnit::getIdentifier() const        { std::lock_guard<std::recursive_mutex> sl (lock); return identifier; }
juce::String SimulatedUnit::getUpdatePortName() const    { std::lock_guard<std::recursive_mutex> sl (lock); return updateName; }
juce::String SimulatedUnit::getUpdateIdentifier() const  { std::lock_guard<std::recursive_mutex> sl (lock); return updateId; }
bool SimulatedUnit::isInUpdateMode() const               { std::lock_guard<std::recursive_mutex> sl (lock); return portState == PortState::update; }
bool SimulatedUnit::isPluggedIn() const                  { std::lock_guard<std::recursive_mutex> sl (lock); return portState != PortState::unplugged; }

// Port changes call the backend outside the unit's lock: the backend takes its callback lock
// there, and a sender inside an input callback may be waiting for the unit's lock.
void SimulatedUnit::setUpdatePort (const juce::String& name, const juce::String& id)
{
    std::optional<PortPair> hidden, shown;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);

        if (portState == PortState::update)
        {
            hidden = pairOf (PortState::update);
            shown = PortPair { name, id };
        }

        updateName = name;
        updateId = id;
    }

    changePorts (hidden, shown);
}

std::optional<SimulatedUnit::PortPair> SimulatedUnit::pairOf (PortState s) const
{
    if (s == PortState::normal)   return PortPair { portName, identifier };
    if (s == PortState::update)   return PortPair { updateName, updateId };
    return std::nullopt;
}

void SimulatedUnit::changePorts (const std::optional<PortPair>& hide, const std::optional<PortPair>& show)
{
    if (hide.has_value())
        backend.removePortPair (hide->identifier);

    if (show.has_value())
        backend.addPortPair (show->name, show->identifier);
}

void SimulatedUnit::unplug()
{
    std::optional<PortPair> hidden;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);

        if (portState == PortState::unplugged)
            return;

        hidden = pairOf (portState);
        lastPlugged = portState;
        portState = PortState::unplugged;
        stopPreview();
    }

    changePorts (hidden, std::nullopt);
}

void SimulatedUnit::plugIn()
{
    std::optional<PortPair> shown;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);

        if (portState != PortState::unplugged)
            return;

        portState = lastPlugged;
        shown = pairOf (portState);
    }

    changePorts (std::nullopt, shown);
}

void SimulatedUnit::rename (const juce::String& newName)
{
    bool shown = false;
    juce::String id;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);
        portName = newName;
        shown = portState == PortState::normal;
        id = identifier;
    }

    if (shown)
    {
        backend.renameInput (id, newName);
        backend.renameOutput (id, newName);
    }
}

void SimulatedUnit::enterUpdateModeNow()
{
    switchPorts (PortState::update);
}

void SimulatedUnit::leaveUpdateModeNow()
{
    switchPorts (PortState::normal);
}

void SimulatedUnit::switchPorts (PortState to)
{
    std::optional<PortPair> hidden, shown;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);

        // A unit pulled out meanwhile comes back in the mode it was switching to.
        if (portState == PortState::unplugged)
        {
            lastPlugged = to;
            return;
        }

        if (portState == to)
            return;

        hidden = pairOf (portState);
        shown = pairOf (to);
        portState = to;
        stopPreview();
    }

    changePorts (hidden, shown);
}

void SimulatedUnit::stopPreview()
{
    previewPlaying = false;

    for (auto& t : previewTables)
        t.clear();
}

std::vector<juce::MidiMessage> SimulatedUnit::getBlocks() const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return blocks;
}

//==============================================================================
std::vector<SimulatedUnit::Received> SimulatedUnit::getLog() const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return log;
}

std::vector<SimulatedUnit::Received> SimulatedUnit::getLog (juce::uint8 command) const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    std::vector<Received> result;

    for (auto& r : log)
        if (r.command == command)
            result.push_back (r);

    return result;
}

int SimulatedUnit::countReceived (juce::uint8 command) const
{
    return (int) getLog (command).size();
}

void SimulatedUnit::clearLog()
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    log.clear();
    blocks.clear();
}

//==============================================================================
juce::uint32 SimulatedUnit::crc32 (const juce::uint8* data, size_t size)
{
    // Four bits at a time: each word is shifted through a 16-entry table, top nibble first.
    static const auto nibbleTable = []
    {
        std::array<juce::uint32, 16> t {};

        for (juce::uint32 n = 0; n < 16; ++n)
        {
            juce::uint32 c = n << 28;

            for (int bit = 0; bit < 4; ++bit)
                c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;

            t[n] = c;
        }

        return t;
    }();

    juce::uint32 crc = 0;

    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        crc ^= (juce::uint32) data[i] | ((juce::uint32) data[i + 1] << 8) | ((juce::uint32) data[i + 2] << 16) | ((juce::uint32) data[i + 3] << 24);

        for (int step = 0; step < 8; ++step)
            crc = (crc << 4) ^ nibbleTable[crc >> 28];
    }

    return crc;
}

juce::MidiMessage SimulatedUnit::makeRequest (juce::uint8 command, const std::vector<juce::uint8>& payload)
{
    std::vector<juce::uint8> body { signature[0], signature[1], signature[2], 0x00, 0x02, command, 0x00 };
    appendNibbles (body, payload);
    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

juce::MidiMessage SimulatedUnit::makeAnswer (juce::uint8 command, juce::uint8 status, const std::vector<juce::uint8>& payload)
{
    return buildAnswer ({ command, status, payload });
}

juce::MidiMessage SimulatedUnit::buildAnswer (const Reply& reply)
{
    std::vector<juce::uint8> body { signature[0], signature[1], signature[2], answerId[0], answerId[1], reply.command, reply.status };
    appendNibbles (body, reply.payload);

    if (reply.strayNibble)
        body.push_back (0x05);

    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

//==============================================================================
void SimulatedUnit::messageSent (const juce::String& outputIdentifier, const juce::MidiMessage& message)
{
    std::lock_guard<std::recursive_mutex> sl (lock);

    if (portState == PortState::unplugged)
        return;

    const bool updateMode = portState == PortState::update;

    if (outputIdentifier != (updateMode ? updateId : identifier))
        return;

    auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    Received r;
    r.outputIdentifier = outputIdentifier;
    r.raw.assign (raw, raw + size);
    r.time = now();
    r.command = (size >= 8 && raw[0] == 0xF0) ? raw[6] : -1;
    log.push_back (r);

    if (updateMode)
        handleUpdateFrame (log.back());
    else
        handleNormalFrame (log.back());
}

void SimulatedUnit::handleNormalFrame (Received& r)
{
    const auto& raw = r.raw;
    const int size = (int) raw.size();

    // Traffic for somebody else passes without a word.
    if (! hasSignature (raw.data(), size))
    {
        r.problem = "not a frame for this unit";
        return;
    }

    auto refuse = [&] (const char* why)
    {
        r.problem = why;
        answer (rejection(), {});
    };

    if (size < 9)                           return refuse ("frame too short");
    if (raw.back() != 0xF7)                 return refuse ("no end of SysEx");
    if (raw[4] != 0x00 || raw[5] != 0x02)   return refuse ("wrong fixed bytes");
    if (raw[7] != 0x00)                     return refuse ("command high byte not 0");

    const int nibbleCount = size - 9;

    if (nibbleCount % 2 != 0)
        return refuse ("odd number of nibbles");

    r.payload.resize ((size_t) nibbleCount / 2);
    juce::uint8 allBits = 0;

    for (size_t i = 0; i < r.payload.size(); ++i)
    {
        const auto high = raw[8 + 2 * i], low = raw[9 + 2 * i];
        allBits |= (juce::uint8) (high | low);
        r.payload[i] = (juce::uint8) ((high << 4) | low);
    }

    if (allBits > 0x0F)
    {
        r.payload.clear();
        return refuse ("nibble above 0x0F");
    }

    const auto command = (juce::uint8) r.command;
    const auto& p = r.payload;

    if (takesNoPayload (command) && ! p.empty())
        return refuse ("payload where none belongs");

    const bool veloria = model == Model::veloria;
    auto onlyVeloria = [&] (auto fn) -> std::optional<Reply>
    {
        if (! veloria)
        {
            r.accepted = false;
            r.problem = "command not served by this model";
            return rejection();
        }

        return fn();
    };

    r.accepted = true;

    switch (command)
    {
        case 'x': respond (takeFault (command), [this, p] { return writeSettings (p); }); break;
        case 'w': respond (takeFault (command), [&] { return readSettings(); }); break;
        case 'o': respond (takeFault (command), [&] { return readVersion(); }); break;
        case 's': respond (takeFault (command), [&] { return onlyVeloria ([&] { return readDirectory(); }); }); break;
        case 'q': respond (takeFault (command), [&] { return onlyVeloria ([&] { return readChunk (p); }); }); break;
        case 'p': respond (takeFault (command), [&] { return onlyVeloria ([&] { return storeTable (p); }); }); break;
        case 'r': respond (takeFault (command), [&] { return onlyVeloria ([&] { return storeLayout (p); }); }); break;
        case 't': respond (takeFault (command), [&] { return onlyVeloria ([&] { return storePreviewTable (p); }); }); break;
        case 'u': respond (takeFault (command), [&] { return onlyVeloria ([&] { return switchPreview (p); }); }); break;
        case 'v': respond (takeFault (command), [&] { return onlyVeloria ([&] { return readControls(); }); }); break;
        case '|': respond (takeFault (command), [&] { return erase(); }); break;
        case 'z': requestUpdateMode (takeFault (command)); break;
        default:
            r.accepted = false;
            refuse ("unknown command");
            break;
    }
}

void SimulatedUnit::handleUpdateFrame (Received& r)
{
    const auto& raw = r.raw;
    const int size = (int) raw.size();

    if (! hasSignature (raw.data(), size) || size < 8 || raw.back() != 0xF7)
    {
        r.problem = "not a frame for this unit";
        return;
    }

    const auto command = (juce::uint8) r.command;

    // Image blocks are the maker's own messages; the unit takes them as they come.
    if (command == 0x7E || command == 0x7F)
    {
        r.payload.assign (raw.begin() + 8, raw.end() - 1);
        r.accepted = true;
        blocks.emplace_back (raw.data(), size);
        respond (takeFault (command), [&] { return receiveBlock(); });
        return;
    }

    if (size != 9 || raw[4] != 0x00 || raw[5] != 0x02 || raw[7] != 0x00)
    {
        r.problem = "malformed update-mode command";
        answer (rejection(), {});
        return;
    }

    r.accepted = true;

    switch (command)
    {
        case '|': respond (takeFault (command), [&] { return erase(); }); break;
        case '}': restart (takeFault (command)); break;
        case 'z': r.problem = "already in update mode"; break;
        default:  r.accepted = false; r.problem = "not served in update mode"; break;
    }
}

void SimulatedUnit::respond (const Fault& fault, const std::function<std::optional<Reply>()>& handler)
{
    if (fault.kind == Fault::Kind::lost)
        return;

    if (fault.kind == Fault::Kind::busy)
        return answer (rejection (1), fault);

    if (fault.kind == Fault::Kind::reject)
        return answer (rejection (fault.status), fault);

    if (fault.takesEffectLate && fault.dueOnClock && clock != nullptr)
    {
        // The handler holds what it needs by value ('x' only), so it can run when the answer goes.
        auto onTime = fault;
        onTime.takesEffectLate = onTime.dueOnClock = false;
        onTime.delayMs = 0;
        return queueDue ((juce::uint32) juce::jmax (0, fault.delayMs), [this, onTime, handler] { respond (onTime, handler); });
    }

    auto reply = handler();

    if (! reply.has_value() || fault.kind == Fault::Kind::drop)
        return;

    if (fault.kind == Fault::Kind::custom)
        reply = Reply { fault.answerCommand != 0 ? fault.answerCommand : reply->command, 0, fault.payload };

    corrupt (*reply, fault.kind);
    answer (*reply, fault);
}

void SimulatedUnit::corrupt (Reply& reply, Fault::Kind kind) const
{
    auto& p = reply.payload;

    switch (kind)
    {
        case Fault::Kind::oddNibbles:   reply.strayNibble = true; break;
        case Fault::Kind::wrongLength:  p.push_back (0); break;
        case Fault::Kind::wrongEcho:    if (p.size() > 1) p[1] = (juce::uint8) ((p[1] + 1) & 7); break;
        case Fault::Kind::badCrc:       if (! p.empty()) p.back() ^= 0xFF; break;

        case Fault::Kind::outOfRange:
            if (reply.command == 'w' && model == Model::veloria && p.size() > 1)   p[1] = 2;    // mode
            if (reply.command == 'w' && model == Model::ithrane && p.size() > 2)   p[2] = 16;   // channel
            if (reply.command == 'w' && model == Model::zandrel && p.size() > 3)   p[3] = 38;   // controller
            if ((reply.command == 's' || reply.command == 'o') && ! p.empty())    p[0] = reply.command == 's' ? 2 : 0;
            if (reply.command == 'q' && ! p.empty())                              p[0] ^= 0x40; // table id echo
            break;

        case Fault::Kind::none: case Fault::Kind::drop: case Fault::Kind::lost: case Fault::Kind::busy:
        case Fault::Kind::reject: case Fault::Kind::custom:
            break;
    }
}

void SimulatedUnit::answer (const Reply& reply, const Fault& fault)
{
    const auto message = buildAnswer (reply);
    const auto input = portState == PortState::update ? updateId : identifier;
    const int delay = answerDelayMs + juce::jmax (0, fault.delayMs);
    const int copies = juce::jmax (1, fault.copies);

    const auto sendNow = [this, message, input, copies]
    {
        for (int i = 0; i < copies; ++i)
            backend.sendFromDevice (input, message);
    };

    if (fault.held)
    {
        std::lock_guard<std::recursive_mutex> sl (lock);
        heldAnswers.push_back (sendNow);
        return;
    }

    if (clock != nullptr && fault.dueOnClock)
        return queueDue ((juce::uint32) delay, sendNow);

    if (clock != nullptr && delay > 0 && ! fault.realTime)
    {
        runLater (delay, false, sendNow);
        return;
    }

    for (int i = 0; i < copies; ++i)
        backend.sendFromDevice (input, message, delay);
}

void SimulatedUnit::queueDue (juce::uint32 delayMs, std::function<void()> send)
{
    // After every answer that falls due no later, those made before it included.
    std::lock_guard<std::recursive_mutex> sl (lock);
    const DueAnswer late { now() + delayMs, std::move (send) };
    const auto after = std::find_if (dueAnswers.begin(), dueAnswers.end(),
                                     [&] (const DueAnswer& a) { return deadlinePassed (a.due, late.due); });
    dueAnswers.insert (after, late);
}

// Runs on the message thread once the sender has returned; with a clock attached the delay is
// made by advancing it, so that nothing sleeps.
void SimulatedUnit::runLater (int delayMs, bool realTime, std::function<void()> fn)
{
    auto token = alive;
    auto* c = realTime ? nullptr : clock;
    auto guarded = [this, token, c, delayMs, fn = std::move (fn)]
    {
        if (! *token)
            return;

        if (c != nullptr && delayMs > 0)
            c->advance ((juce::uint32) delayMs);

        fn();
    };

    if (c != nullptr || delayMs <= 0)
        juce::MessageManager::callAsync (std::move (guarded));
    else
        juce::Timer::callAfterDelay (delayMs, std::move (guarded));
}

//==============================================================================
std::optional<SimulatedUnit::Reply> SimulatedUnit::writeSettings (const std::vector<juce::uint8>& p)
{
    switch (model)
    {
        case Model::veloria:
        {
            if (p.size() != 3)
                return rejection();

            const int slope = (p[1] << 8) | p[2];

            if (p[0] > 1 || slope < 5000 || slope > 19999 || settings.calibrating)
                return rejection();

            settings.mode = p[0];
            settings.slope = slope;
            break;
        }

        case Model::ithrane:
            if (p.size() != 2 || p[0] > 1 || p[1] > 15)
                return rejection();

            settings.mode = p[0];
            settings.channel = p[1];
            break;

        case Model::zandrel:
            // The unit stores any controller up to 119, even those it will not report as valid.
            if (p.size() != 3 || p[0] > 3 || p[1] > 15 || p[2] > 119)
                return rejection();

            settings.zandrelFlags = p[0];
            settings.channel = p[1];
            settings.controller = p[2];
            break;
    }

    return Reply { 'z', 0, {} };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::readSettings()
{
    switch (model)
    {
        case Model::veloria:
            return Reply { 'w', 0, { 2, (juce::uint8) settings.mode, (juce::uint8) (settings.slope >> 8),
                                     (juce::uint8) (settings.slope & 0xFF), (juce::uint8) (settings.calibrating ? 1 : 0) } };
        case Model::ithrane:
            return Reply { 'w', 0, { 1, (juce::uint8) settings.mode, (juce::uint8) settings.channel } };
        case Model::zandrel:
            return Reply { 'w', 0, { 1, (juce::uint8) settings.zandrelFlags, (juce::uint8) settings.channel,
                                     (juce::uint8) settings.controller } };
    }

    return std::nullopt;
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::readVersion()
{
    Reply reply { 'o', 0, { 1 } };
    reply.payload.insert (reply.payload.end(), versionBytes.begin(), versionBytes.end());
    return reply;
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::readDirectory()
{
    return Reply { 's', 0, getDirectory() };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::readChunk (const std::vector<juce::uint8>& p)
{
    if (p.size() != 2 || p[0] >= numTables || p[1] >= 8 || tables[p[0]].empty())
        return rejection();

    const auto* data = tables[p[0]].data() + p[1] * chunkSize;
    Reply reply { 'q', 0, { p[0], p[1] } };
    reply.payload.insert (reply.payload.end(), data, data + chunkSize);
    appendBigEndian32 (reply.payload, crc32 (data, chunkSize));
    return reply;
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::storeTable (const std::vector<juce::uint8>& p)
{
    if (! checkTableWithCrc (p) || p[0] >= numTables)
        return rejection();

    tables[p[0]].assign (p.begin() + 1, p.begin() + 1 + tableSize);
    return Reply { 'z', 0, {} };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::storeLayout (const std::vector<juce::uint8>& p)
{
    if (p.size() != 5 || p[0] < 1 || p[0] > 4)
        return rejection();

    for (size_t i = 1; i < 5; ++i)
        if (p[i] < 1 || p[i] > 4)
            return rejection();

    layout.bankCount = p[0];

    for (size_t i = 0; i < 4; ++i)
        layout.waveCounts[i] = p[i + 1];

    return Reply { 'z', 0, {} };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::storePreviewTable (const std::vector<juce::uint8>& p)
{
    if (! checkTableWithCrc (p) || p[0] >= 8)
        return rejection();

    checkPreviewTimeout();
    previewTables[p[0]].assign (p.begin() + 1, p.begin() + 1 + tableSize);
    return Reply { 'z', 0, {} };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::switchPreview (const std::vector<juce::uint8>& p)
{
    if (p.size() != 1 || p[0] > 1)
        return rejection();

    checkPreviewTimeout();

    if (p[0] == 0)
    {
        stopPreview();
        return Reply { 'z', 0, {} };
    }

    // Nothing to play: the tables were never sent, or went when the preview stopped by itself.
    for (auto& t : previewTables)
        if (t.empty())
            return rejection();

    previewPlaying = true;
    lastKeepAlive = now();
    return Reply { 'z', 0, {} };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::readControls()
{
    return Reply { 'v', 0, { (juce::uint8) ((controlX >> 8) & 0xFF), (juce::uint8) (controlX & 0xFF),
                             (juce::uint8) ((controlY >> 8) & 0xFF), (juce::uint8) (controlY & 0xFF),
                             (juce::uint8) layout.bankCount, (juce::uint8) controlFlags } };
}

void SimulatedUnit::requestUpdateMode (const Fault& fault)
{
    if (fault.kind == Fault::Kind::drop || leaving)
        return;

    leaving = true;
    runLater (fault.delayMs, fault.realTime, [this]
    {
        {
            std::lock_guard<std::recursive_mutex> sl (lock);
            leaving = false;
        }

        switchPorts (PortState::update);
    });
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::erase()
{
    return Reply { 'z', 0, {} };
}

std::optional<SimulatedUnit::Reply> SimulatedUnit::receiveBlock()
{
    return Reply { 'z', 0, {} };
}

void SimulatedUnit::restart (const Fault& fault)
{
    if (fault.kind == Fault::Kind::drop || returning)
        return;

    returning = true;
    runLater (fault.delayMs, fault.realTime, [this]
    {
        {
            std::lock_guard<std::recursive_mutex> sl (lock);
            returning = false;
        }

        switchPorts (PortState::normal);
    });
}
