// The hostile start-up on the roots only POSIX systems hold: FIFOs, devices
// and links in place of the assets and folders.
#include <gtest/gtest.h>

#include "HostileCasesPosix.h"
#include "HostileStart.h"

namespace {

class Hostile : public ::testing::TestWithParam<hostile::Case> {};

TEST_P(Hostile, StartsKillsAndEndsWithinOneGibibyte) {
    hostile::ExpectStartsKillsAndEnds(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, ::testing::ValuesIn(hostile::PosixCases()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
