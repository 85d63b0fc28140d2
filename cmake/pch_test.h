// Precompiled header of the test executables.
#pragma once
#include "cmake/pch.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>
