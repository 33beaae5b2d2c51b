#pragma once
// A file layer under the engine that keeps what it writes sealed on disk: every byte is XORed, at its
// offset, with a ChaCha20 key stream whose key lives only in this process's memory. It is for scratch
// databases that must hold a keyed database's pages before their own key is set (a plain backup restored
// onto a keyed database): neither they nor their journals ever reach the disk readable.
#include <cstddef>
#include <cstdint>
#include <string>

// The engine's name for the layer with its encryption on top, registering both on first use; a
// connection opened with it reads and writes sealed files. Raises "SQLite function is not linked" when the
// loaded library lacks what the layer needs.
std::string SealedVfsName();

// Seals (or unseals: the same operation) size bytes that lie at offset in a sealed file, in place.
void SealBytes(void *data, size_t size, uint64_t offset);
