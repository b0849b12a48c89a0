#pragma once
// The link's settings as the program keeps them: group "Ethernet" of its QSettings. A missing or
// unusable value reads as its default.

#include "ethernet/EthernetSettings.h"

class QSettings;

namespace tk880 {

EthernetSettings loadEthernetSettings(QSettings& settings);
void saveEthernetSettings(QSettings& settings, const EthernetSettings& values);

}  // namespace tk880
