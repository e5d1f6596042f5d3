#pragma once

// The GPS feed takes its positions from RMC sentences once one has come,
// and from GGA sentences until then. Forgetting the RMC lets GGA positions
// count again until the next RMC: the data connection changed, and the new
// receiver may send none. The feed forgets it by itself when the fix is
// lost.
void ForgetRMCReceiver();
