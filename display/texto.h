// The article text window.
#pragma once

void PoneTexto(const char* texto, short renglon);
void BorraFondoTextoG();
