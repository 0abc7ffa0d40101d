// A PCM wave file of 16-bit mono samples: the RIFF header, the "fmt " and "data" chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes for the samples at the rate.
std::vector<uint8_t> WaveBytes(const std::vector<int16_t>& samples, uint32_t rate);
// Writes them; false when the file cannot be written.
bool WriteWave(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate);
