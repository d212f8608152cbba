#include "viewer/frases.h"

void PasoFrase() {}
void CargaSiguienteFrase() {}
