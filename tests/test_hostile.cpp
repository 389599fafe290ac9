// The game's start-up and three Kills on every hostile data root that each
// system can hold, laid over the real data in a child process held to 1 GiB.
#include <gtest/gtest.h>

#include "HostileStart.h"

namespace {

class Hostile : public ::testing::TestWithParam<hostile::Case> {};

TEST_P(Hostile, StartsKillsAndEndsWithinOneGibibyte) {
    hostile::ExpectStartsKillsAndEnds(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, ::testing::ValuesIn(hostile::PortableCases()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
