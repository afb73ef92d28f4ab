// Precompiled for every file of a test program.
#include "cmake/pch/Room.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
