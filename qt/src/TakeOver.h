#pragma once
// The files an earlier version kept in its one folder ($XDG_CONFIG_HOME/tenax/), taken over into
// the application's folder once, so that nobody's state is lost by the upgrade.
#include <string>

namespace Tenax::detail {

class UserList;

// Moves the state files of the keeper name (for every user of the old master file), the side
// files they name and the users into newDir, whose master file users shares. Nothing is done
// when newDir has a state file of that name already, or there is nothing to take over.
void takeOver(const std::string& name, const std::string& newDir, const UserList& users);

}  // namespace Tenax::detail
