#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** The eight band-limited tables the unit plays for one slot; table 0 is the richest. */
using DeviceTable = std::array<uint16_t, 1024>;
using DeviceTables = std::array<DeviceTable, 8>;

/** Builds the eight tables from one cycle (the first 1024 samples, missing ones taken as 0):
    table t keeps harmonics 1 to 511, 430, 215, 107, 53, 26, 13 or 6, scaled onto 0 ... 65535
    (32768 everywhere when flat). */
DeviceTables makeBandLimitedTables (const std::vector<float>& cycle);

/** One table as the 2048 bytes sent to the unit, low byte first. */
std::vector<uint8_t> packTable (const DeviceTable& table);
