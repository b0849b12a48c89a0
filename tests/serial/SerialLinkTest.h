#pragma once
// What every headless test of the serial link starts from: the shared serial fixtures, the
// scripted line and GoogleTest, with their names at hand in the namespace under test.

#include "SerialFixtures.h"
#include "support/FakeSerialLine.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tk880::serial {

using namespace std::chrono_literals;
using test::Arrival;
using test::FakeSerialLine;
using test::hex;
using test::hexText;

}  // namespace tk880::serial
