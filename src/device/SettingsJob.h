#pragma once

#include "device/LinkJob.h"
#include "settings/UserConfigParams.h"
#include "settings/ZandrelConfigParams.h"
#include <optional>

/** Writes a model's settings (when given) and reads them back, checking the answer's layout. */
class SettingsJob : public LinkJob
{
public:
    enum class Layout { veloria, ithrane, zandrel };

    using UserDone    = std::function<void (LinkResult, UserConfigParams, bool calibrating)>;
    using ZandrelDone = std::function<void (LinkResult, ZandrelConfigParams)>;

    /** Reads (no params) or writes and reads a Veloria's or an Ithrane's settings. */
    SettingsJob (Layout, const std::optional<UserConfigParams>&, UserDone);

    /** Reads (no params) or writes and reads a Zandrel's settings. */
    SettingsJob (const std::optional<ZandrelConfigParams>&, ZandrelDone);

    AnswerCheck checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload) override;

private:
    void complete (LinkResult) override;

    const Layout layout;
    UserDone onUserDone;
    ZandrelDone onZandrelDone;
    UserConfigParams userConfig;
    bool calibrating = false;
    ZandrelConfigParams zandrelConfig;
};
