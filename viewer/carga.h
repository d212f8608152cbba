// Loading the issue file: header, index, section table, phrase order.
#pragma once

#include <cstdint>

std::uint32_t LeePosicionIndice();
void CargaIndice(std::uint32_t posicion);
void CargaSecciones();
void MezclaFrases();
