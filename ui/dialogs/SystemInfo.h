#pragma once
// Facts about the machine for the about box; each is empty (or 0) when it cannot be read.
#include <QString>
#include <cstdint>

QString ComputerName();
QString OperatingSystemDescription();
QString CurrentUserName();
std::uint64_t PhysicalMemoryBytes();
