/*
 * Keeps one settings object behind a mutex and copies it in and out, so a caller's copy stays
 * unchanged when the settings are replaced.
 */
#include "delivery/delivery_settings.h"

#include <mutex>

namespace zem {
namespace {
std::mutex g_mutex;
TDeliverySettings g_settings;  // guarded by g_mutex
}  // namespace

TDeliverySettings DeliverySettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_settings;
}

void SetDeliverySettings(const TDeliverySettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}

}  // namespace zem
