// The phrase ticker, served by the idle pass.
#pragma once

void PasoFrase();            // one scroll step
void CargaSiguienteFrase();  // load the next phrase of the order
