#pragma once

#include <functional>

namespace pv::platform {

// Follows the desktop's light or dark preference: the appearance portal's colour scheme where a
// portal answers, else GTK's own dark-theme settings. The callback runs on the main thread.
class SystemAppearance {
 public:
  explicit SystemAppearance(std::function<void(bool dark)> onChange);
  bool dark() const;

  // Called by the signal handlers.
  void update();
  void setPortalScheme(int scheme);

 private:
  std::function<void(bool)> onChange_;
  int portalScheme_ = -1;  // -1 unknown, 0 no preference, 1 dark, 2 light
  bool last_ = false;
};

}  // namespace pv::platform
