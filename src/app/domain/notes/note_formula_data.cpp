// The formulas of the formula dialog, as data: areas, groups and entries in the order the dialog
// shows them. Exponents and indices use their script forms, the minus sign is U+2212, fractions
// and binomial coefficients are marked as "{top//bottom}" and "{bin:top//bottom}".
#include "domain/notes/note_formula_catalogue.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Makes one entry from name, marked text and optional search words. All three are strings, so
// swapped arguments still compile. Keywords are worth adding for words found in neither the name,
// group, area nor text, because searchNoteFormulas joins all of these: "mapa" finds "Escala"
// through its keywords alone. The marks are not checked here; a part that NoteMath::checkPart
// refuses raises its error later, when NoteFormula::document is called on that entry.
NoteFormula formulaEntry(QString name, QString text, QString keywords = {})
{
    // Fills the struct by position, so this order must follow the declaration order of
    // NoteFormula's members. The parameters are taken by value and moved on, which avoids a second
    // copy of each string.
    return {std::move(name), std::move(text), std::move(keywords)};
}

// Basic school mathematics.
NoteFormulaArea formulaBasicArea()
{
    // The braces nest as area, groups, group, formulas, entry. A mark's parts hold everything up
    // to "//" or the closing brace, so a long numerator needs no parentheses: "x = {−b ± √Δ//2a}"
    // becomes the text "x = " and one fraction with "−b ± √Δ" over "2a". The vertex entry has two
    // marks and yields five runs: "V = (", a fraction, ", ", a fraction and ")". The quadratic
    // entries can be checked together: a = 1, b = −5, c = 6 give Δ = 1 and roots 3 and 2, whose
    // sum is −b/a = 5 and product c/a = 6.
    return {
        u"Matemática básica"_s,
        {
            {u"Porcentagem"_s,
             {
                 formulaEntry(u"Porcentagem de um valor"_s, u"p% de x = {p//100} · x"_s),
             }},
            {u"Razões e grandezas"_s,
             {
                 formulaEntry(u"Escala"_s, u"E = {medida no desenho//medida real}"_s, u"mapa planta"_s),
                 formulaEntry(u"Velocidade média"_s, u"vₘ = {Δs//Δt}"_s, u"distancia tempo"_s),
                 formulaEntry(u"Densidade"_s, u"d = {m//V}"_s, u"massa volume"_s),
                 formulaEntry(u"Densidade demográfica"_s, u"D = {população//área}"_s, u"habitantes km2"_s),
                 formulaEntry(u"Proporção"_s, u"{a//b} = {c//d} ⇔ a · d = b · c"_s, u"regra de tres"_s),
             }},
            {u"Potências e raízes"_s,
             {
                 formulaEntry(u"Produto de potências de mesma base"_s, u"aᵐ · aⁿ = aᵐ⁺ⁿ"_s,
                              u"expoentes multiplicacao"_s),
                 formulaEntry(u"Quociente de potências de mesma base"_s, u"{aᵐ//aⁿ} = aᵐ⁻ⁿ, com a ≠ 0"_s,
                              u"expoentes divisao"_s),
                 formulaEntry(u"Potência de potência"_s, u"(aᵐ)ⁿ = aᵐⁿ"_s),
                 formulaEntry(u"Potência de um produto"_s, u"(a · b)ⁿ = aⁿ · bⁿ"_s),
                 formulaEntry(u"Expoente zero"_s, u"a⁰ = 1, com a ≠ 0"_s),
                 formulaEntry(u"Expoente negativo"_s, u"a⁻ⁿ = {1//aⁿ}, com a ≠ 0"_s, u"inverso"_s),
                 formulaEntry(u"Raiz de um produto"_s, u"√(a · b) = √a · √b"_s, u"radical"_s),
                 formulaEntry(u"Raiz de um quociente"_s, u"√({a//b}) = {√a//√b}"_s, u"radical"_s),
                 formulaEntry(u"Racionalização"_s, u"{a//√b} = {a√b//b}, com b > 0"_s,
                              u"denominador radical"_s),
             }},
            {u"Produtos notáveis"_s,
             {
                 formulaEntry(u"Quadrado da soma"_s, u"(a + b)² = a² + 2ab + b²"_s),
                 formulaEntry(u"Quadrado da diferença"_s, u"(a − b)² = a² − 2ab + b²"_s),
                 formulaEntry(u"Produto da soma pela diferença"_s, u"(a + b)(a − b) = a² − b²"_s,
                              u"diferenca de quadrados"_s),
                 formulaEntry(u"Cubo da soma"_s, u"(a + b)³ = a³ + 3a²b + 3ab² + b³"_s),
                 formulaEntry(u"Cubo da diferença"_s, u"(a − b)³ = a³ − 3a²b + 3ab² − b³"_s),
                 formulaEntry(u"Soma de cubos"_s, u"a³ + b³ = (a + b)(a² − ab + b²)"_s, u"fatoracao"_s),
                 formulaEntry(u"Diferença de cubos"_s, u"a³ − b³ = (a − b)(a² + ab + b²)"_s, u"fatoracao"_s),
             }},
            {u"Funções"_s,
             {
                 formulaEntry(u"Função do 1º grau"_s, u"f(x) = ax + b, com a ≠ 0"_s, u"funcao afim reta"_s),
                 formulaEntry(u"Raiz da função do 1º grau"_s, u"x = {−b//a}"_s, u"zero funcao afim"_s),
                 formulaEntry(u"Função do 2º grau"_s, u"f(x) = ax² + bx + c, com a ≠ 0"_s,
                              u"funcao quadratica parabola"_s),
                 formulaEntry(u"Discriminante"_s, u"Δ = b² − 4ac"_s, u"delta bhaskara"_s),
                 formulaEntry(u"Fórmula de Bhaskara"_s, u"x = {−b ± √Δ//2a}"_s,
                              u"raizes equacao do segundo grau"_s),
                 formulaEntry(u"Vértice da parábola"_s, u"V = ({−b//2a}, {−Δ//4a})"_s,
                              u"xv yv maximo minimo"_s),
                 formulaEntry(u"Soma e produto das raízes"_s, u"x₁ + x₂ = {−b//a} e x₁ · x₂ = {c//a}"_s,
                              u"relacoes de girard"_s),
                 formulaEntry(u"Forma fatorada"_s, u"f(x) = a(x − x₁)(x − x₂)"_s, u"raizes"_s),
                 formulaEntry(u"Função exponencial"_s, u"f(x) = aˣ, com a > 0 e a ≠ 1"_s,
                              u"crescimento decrescimento"_s),
             }},
            {u"PA e PG"_s,
             {
                 formulaEntry(u"Termo geral da PA"_s, u"aₙ = a₁ + (n − 1) · r"_s,
                              u"progressao aritmetica razao"_s),
                 formulaEntry(u"Soma dos termos da PA"_s, u"Sₙ = {(a₁ + aₙ) · n//2}"_s,
                              u"progressao aritmetica"_s),
                 formulaEntry(u"Termo do meio da PA"_s, u"b = {a + c//2}"_s,
                              u"progressao aritmetica tres termos"_s),
                 formulaEntry(u"Termo geral da PG"_s, u"aₙ = a₁ · qⁿ⁻¹"_s, u"progressao geometrica razao"_s),
                 formulaEntry(u"Soma dos termos da PG finita"_s, u"Sₙ = {a₁ · (qⁿ − 1)//q − 1}, com q ≠ 1"_s,
                              u"progressao geometrica"_s),
                 formulaEntry(u"Soma da PG infinita"_s, u"S = {a₁//1 − q}, com −1 < q < 1"_s,
                              u"progressao geometrica convergente"_s),
                 formulaEntry(u"Termo do meio da PG"_s, u"b² = a · c"_s,
                              u"progressao geometrica tres termos"_s),
             }},
        }};
}

// Logarithms, trigonometry, counting, complex numbers, matrices, polynomials and calculus.
NoteFormulaArea formulaAdvancedArea()
{
    return {
        u"Matemática avançada"_s,
        {
            {u"Logaritmos"_s,
             {
                 formulaEntry(u"Definição"_s, u"logₐ b = x ⇔ aˣ = b, com a > 0, a ≠ 1 e b > 0"_s,
                              u"logaritmo base"_s),
                 formulaEntry(u"Logaritmo do produto"_s, u"logₐ (b · c) = logₐ b + logₐ c"_s),
                 formulaEntry(u"Logaritmo do quociente"_s, u"logₐ ({b//c}) = logₐ b − logₐ c"_s,
                              u"divisao"_s),
                 formulaEntry(u"Logaritmo da potência"_s, u"logₐ bⁿ = n · logₐ b"_s, u"expoente"_s),
                 formulaEntry(u"Mudança de base"_s, u"logₐ b = {logₖ b//logₖ a}"_s, u"troca de base"_s),
                 formulaEntry(u"Casos diretos"_s, u"logₐ 1 = 0, logₐ a = 1 e logₐ aⁿ = n"_s),
             }},
            {u"Trigonometria"_s,
             {
                 formulaEntry(u"Seno"_s, u"sen α = {cateto oposto//hipotenusa}"_s, u"triangulo retangulo"_s),
                 formulaEntry(u"Cosseno"_s, u"cos α = {cateto adjacente//hipotenusa}"_s,
                              u"triangulo retangulo"_s),
                 formulaEntry(u"Tangente"_s, u"tg α = {cateto oposto//cateto adjacente}"_s,
                              u"triangulo retangulo"_s),
                 formulaEntry(u"Tangente pelo seno e cosseno"_s, u"tg α = {sen α//cos α}, com cos α ≠ 0"_s),
                 formulaEntry(u"Relação fundamental"_s, u"sen² α + cos² α = 1"_s),
                 formulaEntry(u"Lei dos senos"_s, u"{a//sen A} = {b//sen B} = {c//sen C} = 2R"_s,
                              u"triangulo qualquer"_s),
                 formulaEntry(u"Lei dos cossenos"_s, u"a² = b² + c² − 2bc · cos A"_s,
                              u"triangulo qualquer"_s),
                 formulaEntry(u"Seno da soma"_s, u"sen(a + b) = sen a · cos b + sen b · cos a"_s,
                              u"adicao de arcos"_s),
                 formulaEntry(u"Cosseno da soma"_s, u"cos(a + b) = cos a · cos b − sen a · sen b"_s,
                              u"adicao de arcos"_s),
                 formulaEntry(u"Seno do arco duplo"_s, u"sen 2a = 2 · sen a · cos a"_s),
                 formulaEntry(u"Cosseno do arco duplo"_s, u"cos 2a = cos² a − sen² a"_s),
                 formulaEntry(u"Graus para radianos"_s, u"x rad = {x graus · π//180}"_s,
                              u"conversao angulo"_s),
             }},
            {u"Análise combinatória"_s,
             {
                 formulaEntry(u"Fatorial"_s, u"n! = n · (n − 1) · (n − 2) · … · 1, com 0! = 1"_s),
                 formulaEntry(u"Permutação simples"_s, u"Pₙ = n!"_s, u"anagramas ordem"_s),
                 formulaEntry(u"Permutação com repetição"_s, u"P = {n!//a! · b! · …}"_s,
                              u"anagramas elementos repetidos"_s),
                 formulaEntry(u"Permutação circular"_s, u"PCₙ = (n − 1)!"_s, u"mesa redonda roda"_s),
                 formulaEntry(u"Arranjo simples"_s, u"Aₙ,ₚ = {n!//(n − p)!}"_s, u"ordem importa"_s),
                 formulaEntry(u"Combinação simples"_s, u"Cₙ,ₚ = {bin:n//p} = {n!//p! · (n − p)!}"_s,
                              u"ordem nao importa binomial"_s),
                 formulaEntry(u"Combinação com repetição"_s, u"CRₙ,ₚ = {bin:n + p − 1//p}"_s),
             }},
            {u"Números complexos"_s,
             {
                 formulaEntry(u"Unidade imaginária"_s, u"i² = −1"_s),
                 formulaEntry(u"Forma algébrica"_s, u"z = a + bi"_s, u"parte real parte imaginaria"_s),
                 formulaEntry(u"Módulo"_s, u"|z| = √(a² + b²)"_s, u"distancia a origem"_s),
                 formulaEntry(u"Conjugado"_s, u"z\u0304 = a − bi"_s),
                 formulaEntry(u"Forma trigonométrica"_s, u"z = |z| · (cos θ + i · sen θ)"_s,
                              u"forma polar argumento"_s),
             }},
            {u"Matrizes e determinantes"_s,
             {
                 formulaEntry(u"Determinante de ordem 2"_s, u"det A = a₁₁ · a₂₂ − a₁₂ · a₂₁"_s,
                              u"matriz 2x2 diagonal"_s),
                 formulaEntry(u"Determinante do produto"_s, u"det(A · B) = det A · det B"_s,
                              u"binet matriz"_s),
                 formulaEntry(u"Determinante da inversa"_s, u"det(A⁻¹) = {1//det A}, com det A ≠ 0"_s,
                              u"matriz inversa"_s),
                 formulaEntry(u"Determinante de k · A (ordem n)"_s, u"det(k · A) = kⁿ · det A"_s,
                              u"matriz"_s),
             }},
            {u"Polinômios"_s,
             {
                 formulaEntry(u"Teorema do resto"_s, u"o resto de P(x) ÷ (x − a) é P(a)"_s, u"divisao"_s),
                 formulaEntry(u"Soma das raízes (grau 3)"_s, u"x₁ + x₂ + x₃ = {−b//a}"_s,
                              u"relacoes de girard"_s),
                 formulaEntry(u"Produto das raízes (grau 3)"_s, u"x₁ · x₂ · x₃ = {−d//a}"_s,
                              u"relacoes de girard"_s),
                 formulaEntry(u"Termo geral do binômio de Newton"_s, u"T = {bin:n//k} · aⁿ⁻ᵏ · bᵏ"_s,
                              u"binomial"_s),
             }},
            {u"Limites, derivadas e integrais"_s,
             {
                 formulaEntry(u"Derivada pela definição"_s, u"f′(x) = lim h → 0 {f(x + h) − f(x)//h}"_s,
                              u"limite taxa de variacao"_s),
                 formulaEntry(u"Derivada da potência"_s, u"(xⁿ)′ = n · xⁿ⁻¹"_s),
                 formulaEntry(u"Derivada do produto"_s, u"(u · v)′ = u′ · v + u · v′"_s),
                 formulaEntry(u"Derivada do quociente"_s, u"({u//v})′ = {u′ · v − u · v′//v²}"_s),
                 formulaEntry(u"Regra da cadeia"_s, u"(f(g(x)))′ = f′(g(x)) · g′(x)"_s, u"funcao composta"_s),
                 formulaEntry(u"Derivadas de seno e cosseno"_s, u"(sen x)′ = cos x e (cos x)′ = −sen x"_s),
                 formulaEntry(u"Integral da potência"_s, u"∫xⁿ dx = {xⁿ⁺¹//n + 1} + C, com n ≠ −1"_s,
                              u"primitiva"_s),
                 formulaEntry(u"Integral definida"_s, u"∫ₐᵇ f(x) dx = F(b) − F(a)"_s,
                              u"teorema fundamental do calculo primitiva"_s),
             }},
        }};
}

// Descriptive statistics, probability and inference.
NoteFormulaArea formulaStatisticsArea()
{
    return {
        u"Estatística"_s,
        {
            {u"Média, mediana e moda"_s,
             {
                 formulaEntry(u"Média aritmética"_s, u"x\u0304 = {∑xᵢ//n}"_s, u"tendencia central"_s),
                 formulaEntry(u"Média ponderada"_s, u"x\u0304 = {∑xᵢ · pᵢ//∑pᵢ}"_s, u"pesos"_s),
                 formulaEntry(u"Média geométrica"_s, u"G = ⁿ√(x₁ · x₂ · … · xₙ)"_s),
                 formulaEntry(u"Média harmônica"_s, u"H = {n//∑(1/xᵢ)}"_s),
                 formulaEntry(u"Posição da mediana (n ímpar)"_s, u"posição = {n + 1//2}"_s,
                              u"dados ordenados"_s),
                 formulaEntry(u"Mediana (n par)"_s, u"Md = {xₖ + xₖ₊₁//2}, com k = {n//2}"_s,
                              u"dados ordenados termos centrais"_s),
                 formulaEntry(u"Mediana em classes"_s, u"Md = l + {(n/2 − Fₐ) · h//f}"_s,
                              u"frequencia acumulada amplitude da classe"_s),
                 formulaEntry(u"Moda"_s, u"Mo = valor de maior frequência"_s, u"mais frequente"_s),
                 formulaEntry(u"Moda em classes (Czuber)"_s, u"Mo = l + {Δ₁//Δ₁ + Δ₂} · h"_s,
                              u"classe modal"_s),
             }},
            {u"Dispersão"_s,
             {
                 formulaEntry(u"Amplitude"_s, u"A = xₘₐₓ − xₘᵢₙ"_s, u"maximo minimo"_s),
                 formulaEntry(u"Variância populacional"_s, u"σ² = {∑(xᵢ − μ)²//N}"_s, u"populacao"_s),
                 formulaEntry(u"Variância amostral"_s, u"s² = {∑(xᵢ − x\u0304)²//n − 1}"_s, u"amostra"_s),
                 formulaEntry(u"Variância pela média dos quadrados"_s, u"σ² = {∑xᵢ²//N} − μ²"_s),
                 formulaEntry(u"Desvio padrão"_s, u"σ = √σ² e s = √s²"_s, u"raiz da variancia"_s),
                 formulaEntry(u"Coeficiente de variação"_s, u"CV = {s//x\u0304} · 100%"_s,
                              u"dispersao relativa"_s),
                 formulaEntry(u"Variância de aX + b"_s, u"Var(aX + b) = a² · Var(X)"_s),
             }},
            {u"Quartis"_s,
             {
                 formulaEntry(u"Posição do quartil k"_s, u"posição = {k · (n + 1)//4}"_s, u"q1 q2 q3"_s),
                 formulaEntry(u"Quartil em classes"_s, u"Qₖ = l + {(k · n/4 − Fₐ) · h//f}"_s,
                              u"frequencia acumulada"_s),
                 formulaEntry(u"Amplitude interquartil"_s, u"AIQ = Q₃ − Q₁"_s, u"iqr"_s),
                 formulaEntry(u"Limites para valores atípicos"_s, u"Q₁ − 1,5 · AIQ e Q₃ + 1,5 · AIQ"_s,
                              u"outliers boxplot"_s),
             }},
            {u"Probabilidade"_s,
             {
                 formulaEntry(u"Probabilidade de um evento"_s, u"P(A) = {n(A)//n(Ω)}"_s,
                              u"casos favoraveis possiveis"_s),
                 formulaEntry(u"Evento complementar"_s, u"P(Aᶜ) = 1 − P(A)"_s),
                 formulaEntry(u"União de dois eventos"_s, u"P(A ∪ B) = P(A) + P(B) − P(A ∩ B)"_s),
                 formulaEntry(u"Eventos independentes"_s, u"P(A ∩ B) = P(A) · P(B)"_s),
                 formulaEntry(u"Probabilidade condicional"_s, u"P(A | B) = {P(A ∩ B)//P(B)}"_s,
                              u"dado que"_s),
                 formulaEntry(u"Teorema de Bayes"_s, u"P(A | B) = {P(B | A) · P(A)//P(B)}"_s,
                              u"condicional"_s),
                 formulaEntry(u"Probabilidade total"_s, u"P(B) = ∑ P(B | Aᵢ) · P(Aᵢ)"_s, u"particao"_s),
                 formulaEntry(u"Esperança"_s, u"E(X) = ∑ xᵢ · P(xᵢ)"_s, u"valor esperado media"_s),
                 formulaEntry(u"Variância de uma variável aleatória"_s, u"Var(X) = E(X²) − [E(X)]²"_s),
             }},
            {u"Distribuição binomial"_s,
             {
                 formulaEntry(u"Probabilidade de k sucessos"_s, u"P(X = k) = {bin:n//k} · pᵏ · (1 − p)ⁿ⁻ᵏ"_s,
                              u"binomial"_s),
                 formulaEntry(u"Média"_s, u"μ = n · p"_s, u"esperanca"_s),
                 formulaEntry(u"Variância"_s, u"σ² = n · p · (1 − p)"_s, u"desvio padrao"_s),
                 formulaEntry(u"Poisson"_s, u"P(X = k) = {λᵏ · exp(−λ)//k!}"_s, u"eventos raros taxa"_s),
             }},
            {u"Distribuição normal"_s,
             {
                 formulaEntry(u"Escore z"_s, u"z = {x − μ//σ}"_s, u"padronizacao"_s),
                 formulaEntry(u"Escore z da média amostral"_s, u"z = {x\u0304 − μ//σ/√n}"_s,
                              u"padronizacao"_s),
                 formulaEntry(u"Erro padrão da média"_s, u"EP = {σ//√n}"_s),
                 formulaEntry(u"Regra empírica"_s, u"μ ± 1σ ≈ 68%, μ ± 2σ ≈ 95% e μ ± 3σ ≈ 99,7%"_s,
                              u"68 95 99,7"_s),
                 formulaEntry(u"Intervalo de confiança da média"_s, u"IC = x\u0304 ± z · {σ//√n}"_s,
                              u"estimacao"_s),
                 formulaEntry(u"Intervalo de confiança da proporção"_s,
                              u"IC = p\u0302 ± z · √({p\u0302 · (1 − p\u0302)//n})"_s, u"estimacao"_s),
                 formulaEntry(u"Tamanho da amostra para a média"_s, u"n = ({z · σ//E})²"_s, u"erro maximo"_s),
             }},
            {u"Correlação e regressão"_s,
             {
                 formulaEntry(u"Covariância"_s, u"cov(X, Y) = {∑(xᵢ − x\u0304)(yᵢ − y\u0304)//n − 1}"_s),
                 formulaEntry(u"Correlação de Pearson"_s, u"r = {cov(X, Y)//s(X) · s(Y)}, com −1 ≤ r ≤ 1"_s),
                 formulaEntry(u"Reta de regressão"_s, u"y\u0302 = a + b · x"_s, u"minimos quadrados"_s),
                 formulaEntry(u"Inclinação da reta"_s,
                              u"b = {∑(xᵢ − x\u0304)(yᵢ − y\u0304)//∑(xᵢ − x\u0304)²}"_s,
                              u"coeficiente angular minimos quadrados"_s),
                 formulaEntry(u"Intercepto da reta"_s, u"a = y\u0304 − b · x\u0304"_s,
                              u"coeficiente linear"_s),
                 formulaEntry(u"Coeficiente de determinação"_s, u"R² = r²"_s, u"explicacao"_s),
                 formulaEntry(u"Variância da soma"_s, u"Var(X + Y) = Var(X) + Var(Y) + 2 · cov(X, Y)"_s),
             }},
        }};
}

// Interest, discounts, rates, payment series and loans.
NoteFormulaArea formulaFinanceArea()
{
    // One entry serves both the "Tabela Price" and "SAC" groups, since in each the interest of an
    // instalment is the rate times the balance left by the one before: 1000 owed at 2% gives 20.
    // Changing it here changes both places. It is copied into each list, so the two entries
    // compare equal, and a search that matches it returns it once under each group rather than
    // once overall.
    const NoteFormula interestOfInstalment =
        formulaEntry(u"Juros da parcela k"_s, u"Jₖ = i · SDₖ₋₁"_s, u"saldo devedor anterior"_s);
    // Names repeat across groups here: "Juros" and "Montante" stand under both simple and compound
    // interest, so the group name tells them apart, in the dialog's data as in a search for
    // "montante compostos". Rates enter as decimals. With C = 1000, i = 0.1 and t = 2, the simple
    // amount is 1200 and the compound one 1210. The "SAC" entries fit together: PV = 1200, n = 12
    // and i = 0.01 give A = 100, a balance of 1100 after one instalment, a second instalment of
    // 100 + 11 = 111, and total interest of 0.01 · 1200 · 13 / 2 = 78.
    return {u"Matemática financeira"_s,
            {
                {u"Juros simples"_s,
                 {
                     formulaEntry(u"Juros"_s, u"J = C · i · t"_s, u"capital taxa tempo"_s),
                     formulaEntry(u"Montante"_s, u"M = C · (1 + i · t)"_s),
                     formulaEntry(u"Montante pelos juros"_s, u"M = C + J"_s),
                 }},
                {u"Juros compostos"_s,
                 {
                     formulaEntry(u"Montante"_s, u"M = C · (1 + i)ᵗ"_s),
                     formulaEntry(u"Juros"_s, u"J = C · [(1 + i)ᵗ − 1]"_s),
                     formulaEntry(u"Capital"_s, u"C = {M//(1 + i)ᵗ}"_s, u"valor presente"_s),
                     formulaEntry(u"Tempo"_s, u"t = {log(M/C)//log(1 + i)}"_s, u"logaritmo prazo"_s),
                 }},
                {u"Descontos"_s,
                 {
                     formulaEntry(u"Desconto comercial simples (por fora)"_s, u"D = N · d · t"_s,
                                  u"valor nominal"_s),
                     formulaEntry(u"Valor atual no desconto comercial simples"_s, u"A = N · (1 − d · t)"_s),
                     formulaEntry(u"Desconto racional simples (por dentro)"_s,
                                  u"D = {N · i · t//1 + i · t}"_s, u"valor nominal"_s),
                     formulaEntry(u"Valor atual no desconto racional simples"_s, u"A = {N//1 + i · t}"_s),
                     formulaEntry(u"Valor atual no desconto comercial composto"_s, u"A = N · (1 − d)ᵗ"_s),
                     formulaEntry(u"Valor atual no desconto racional composto"_s, u"A = {N//(1 + i)ᵗ}"_s),
                     formulaEntry(u"Taxa efetiva do desconto comercial simples"_s, u"i = {d//1 − d · t}"_s),
                 }},
                {u"Taxas"_s,
                 {
                     formulaEntry(u"Taxas proporcionais (juros simples)"_s, u"{i₁//t₁} = {i₂//t₂}"_s),
                     formulaEntry(u"Taxas equivalentes (juros compostos)"_s,
                                  u"1 + i = (1 + iₚ)ⁿ, com n períodos de iₚ em um período de i"_s),
                     formulaEntry(u"Taxa mensal para anual"_s, u"iₐ = (1 + iₘ)¹² − 1"_s, u"conversao"_s),
                     formulaEntry(u"Taxa nominal para efetiva do período"_s,
                                  u"i = {iₙ//k}, com k capitalizações no período da taxa nominal"_s),
                     formulaEntry(u"Taxa efetiva anual a partir da nominal"_s, u"iₑ = (1 + {iₙ//k})ᵏ − 1"_s,
                                  u"capitalizacao"_s),
                     formulaEntry(u"Taxa real (Fisher)"_s, u"1 + iₙ = (1 + r) · (1 + π)"_s, u"inflacao"_s),
                 }},
                {u"Séries de pagamentos"_s,
                 {
                     formulaEntry(u"Valor presente (parcelas no fim do período)"_s,
                                  u"PV = PMT · {1 − (1 + i)⁻ⁿ//i}"_s, u"postecipada"_s),
                     formulaEntry(u"Valor futuro (parcelas no fim do período)"_s,
                                  u"FV = PMT · {(1 + i)ⁿ − 1//i}"_s, u"postecipada"_s),
                     formulaEntry(u"Valor presente (parcelas no início do período)"_s,
                                  u"PV = PMT · {1 − (1 + i)⁻ⁿ//i} · (1 + i)"_s, u"antecipada com entrada"_s),
                     formulaEntry(u"Perpetuidade"_s, u"PV = {PMT//i}"_s, u"renda perpetua"_s),
                     formulaEntry(u"Perpetuidade crescente"_s, u"PV = {PMT//i − g}, com i > g"_s,
                                  u"gordon crescimento"_s),
                 }},
                {u"Tabela Price"_s,
                 {
                     formulaEntry(u"Prestação"_s, u"PMT = PV · {i · (1 + i)ⁿ//(1 + i)ⁿ − 1}"_s,
                                  u"parcela fixa financiamento"_s),
                     interestOfInstalment,
                     formulaEntry(u"Amortização da parcela k"_s, u"Aₖ = PMT − Jₖ"_s),
                     formulaEntry(u"Crescimento da amortização"_s, u"Aₖ = A₁ · (1 + i)ᵏ⁻¹"_s),
                 }},
                {u"SAC"_s,
                 {
                     formulaEntry(u"Amortização"_s, u"A = {PV//n}"_s, u"constante"_s),
                     formulaEntry(u"Saldo devedor após k parcelas"_s, u"SDₖ = PV − k · A"_s),
                     interestOfInstalment,
                     formulaEntry(u"Prestação k"_s, u"Pₖ = A + Jₖ"_s, u"decrescente"_s),
                     formulaEntry(u"Total de juros"_s, u"J = {i · PV · (n + 1)//2}"_s),
                 }},
                {u"VPL e TIR"_s,
                 {
                     formulaEntry(u"Valor presente líquido"_s, u"VPL = ∑ {FCₜ//(1 + i)ᵗ} − I₀"_s,
                                  u"fluxo de caixa investimento"_s),
                     formulaEntry(u"Taxa interna de retorno"_s, u"∑ {FCₜ//(1 + TIR)ᵗ} − I₀ = 0"_s,
                                  u"fluxo de caixa vpl zero"_s),
                     formulaEntry(u"Índice de lucratividade"_s, u"IL = {VP dos fluxos futuros//I₀}"_s,
                                  u"investimento"_s),
                     formulaEntry(u"Payback simples"_s, u"payback = {I₀//fluxo de caixa por período}"_s,
                                  u"retorno do investimento"_s),
                 }},
            }};
}

// Plane figures, solids, polygons and analytic geometry.
NoteFormulaArea formulaGeometryArea()
{
    // Letters take their meaning from the group: A is an area among the plane figures, the number
    // of edges in Euler's relation and an angle in the triangle sum. Entries may share a text, as
    // the rectangle and the parallelogram do, so the name must tell them apart. Several can be
    // checked against each other: sides 3, 4, 5 give p = 6 and √(6 · 3 · 2 · 1) = 6, the same as 3
    // · 4 / 2, and six equilateral triangles of ℓ²√3/4 make the hexagon's 3ℓ²√3/2. For a cube,
    // Euler's relation reads 8 − 12 + 6 = 2.
    return {
        u"Geometria"_s,
        {
            {u"Áreas"_s,
             {
                 formulaEntry(u"Quadrado"_s, u"A = ℓ²"_s, u"lado"_s),
                 formulaEntry(u"Retângulo"_s, u"A = b · h"_s, u"base altura"_s),
                 formulaEntry(u"Paralelogramo"_s, u"A = b · h"_s, u"base altura"_s),
                 formulaEntry(u"Triângulo"_s, u"A = {b · h//2}"_s, u"base altura"_s),
                 formulaEntry(u"Triângulo equilátero"_s, u"A = {ℓ²√3//4}"_s, u"lado"_s),
                 formulaEntry(u"Triângulo por dois lados e o ângulo entre eles"_s,
                              u"A = {a · b · sen θ//2}"_s, u"seno"_s),
                 formulaEntry(u"Triângulo pelos três lados (Heron)"_s,
                              u"A = √(p(p − a)(p − b)(p − c)), com p = {a + b + c//2}"_s,
                              u"area semiperimetro"_s),
                 formulaEntry(u"Trapézio"_s, u"A = {(B + b) · h//2}"_s, u"base maior base menor altura"_s),
                 formulaEntry(u"Losango"_s, u"A = {D · d//2}"_s, u"diagonais"_s),
                 formulaEntry(u"Hexágono regular"_s, u"A = {3ℓ²√3//2}"_s, u"seis triangulos equilateros"_s),
                 formulaEntry(u"Círculo"_s, u"A = π · r²"_s, u"raio"_s),
                 formulaEntry(u"Comprimento da circunferência"_s, u"C = 2 · π · r"_s, u"perimetro raio"_s),
                 formulaEntry(u"Setor circular (ângulo em graus)"_s, u"A = {α · π · r²//360}"_s),
                 formulaEntry(u"Coroa circular"_s, u"A = π · (R² − r²)"_s, u"anel"_s),
             }},
            {u"Volumes e sólidos"_s,
             {
                 formulaEntry(u"Cubo"_s, u"V = a³"_s, u"aresta"_s),
                 formulaEntry(u"Diagonal do cubo"_s, u"d = a√3"_s, u"aresta"_s),
                 formulaEntry(u"Paralelepípedo"_s, u"V = a · b · c"_s, u"bloco retangular"_s),
                 formulaEntry(u"Prisma"_s, u"V = A(base) · h"_s, u"area da base altura"_s),
                 formulaEntry(u"Cilindro"_s, u"V = π · r² · h"_s, u"raio altura"_s),
                 formulaEntry(u"Área lateral do cilindro"_s, u"Aₗ = 2 · π · r · h"_s),
                 formulaEntry(u"Pirâmide"_s, u"V = {A(base) · h//3}"_s, u"area da base altura"_s),
                 formulaEntry(u"Cone"_s, u"V = {π · r² · h//3}"_s, u"raio altura"_s),
                 formulaEntry(u"Área lateral do cone"_s, u"Aₗ = π · r · g"_s, u"geratriz"_s),
                 formulaEntry(u"Geratriz do cone"_s, u"g² = h² + r²"_s),
                 formulaEntry(u"Esfera"_s, u"V = {4 · π · r³//3}"_s, u"raio"_s),
                 formulaEntry(u"Área da esfera"_s, u"A = 4 · π · r²"_s, u"superficie"_s),
                 formulaEntry(u"Relação de Euler"_s, u"V − A + F = 2"_s,
                              u"vertices arestas faces poliedro"_s),
             }},
            {u"Triângulos e polígonos"_s,
             {
                 formulaEntry(u"Teorema de Pitágoras"_s, u"a² = b² + c²"_s, u"hipotenusa catetos"_s),
                 formulaEntry(u"Soma dos ângulos internos do triângulo"_s, u"A + B + C = 180°"_s),
                 formulaEntry(u"Soma dos ângulos internos de um polígono"_s, u"Sᵢ = (n − 2) · 180°"_s),
                 formulaEntry(u"Ângulo interno do polígono regular"_s, u"aᵢ = {(n − 2) · 180°//n}"_s),
                 formulaEntry(u"Número de diagonais"_s, u"d = {n · (n − 3)//2}"_s, u"poligono"_s),
                 formulaEntry(u"Altura do triângulo equilátero"_s, u"h = {ℓ√3//2}"_s),
                 formulaEntry(u"Diagonal do quadrado"_s, u"d = ℓ√2"_s),
             }},
            {u"Geometria analítica"_s,
             {
                 formulaEntry(u"Distância entre dois pontos"_s, u"d = √((x₂ − x₁)² + (y₂ − y₁)²)"_s),
                 formulaEntry(u"Ponto médio"_s, u"M = ({x₁ + x₂//2}, {y₁ + y₂//2})"_s, u"segmento"_s),
                 formulaEntry(u"Coeficiente angular"_s, u"m = {y₂ − y₁//x₂ − x₁}"_s,
                              u"inclinacao declividade"_s),
                 formulaEntry(u"Equação reduzida da reta"_s, u"y = m · x + n"_s, u"coeficiente linear"_s),
                 formulaEntry(u"Reta por um ponto"_s, u"y − y₀ = m · (x − x₀)"_s),
                 formulaEntry(u"Equação geral da reta"_s, u"a · x + b · y + c = 0"_s),
                 formulaEntry(u"Retas paralelas"_s, u"m₁ = m₂"_s),
                 formulaEntry(u"Retas perpendiculares"_s, u"m₁ · m₂ = −1"_s),
                 formulaEntry(u"Distância de um ponto a uma reta"_s,
                              u"d = {|a · x₀ + b · y₀ + c|//√(a² + b²)}"_s),
                 formulaEntry(u"Equação da circunferência"_s, u"(x − a)² + (y − b)² = r²"_s,
                              u"centro raio"_s),
             }},
        }};
}

} // namespace

// Gives access to the single catalogue that searchNoteFormulas walks. Area names need to stay
// distinct, because the search picks its area by name: two areas with the same name would both be
// searched when either is asked for. Group names carry no such rule, as results are formed per
// group and not looked up by name.
const QList<NoteFormulaArea> &noteFormulaAreas()
{
    // Built on the first call and kept for later ones; the language makes this initialisation
    // happen once even when several threads call at the same time. The order in this list is the
    // order of the areas in the dialog and in search results. An area builder must be listed here
    // to have any effect, since its function is local to this source and nothing else calls it.
    static const QList<NoteFormulaArea> areas{formulaBasicArea(), formulaAdvancedArea(),
                                              formulaStatisticsArea(), formulaFinanceArea(),
                                              formulaGeometryArea()};
    // The reference stays valid until static objects are destroyed at program exit, so callers may
    // keep pointers to areas while the program runs. A caller that wants its own list can copy it
    // cheaply, as QList shares its data until one side is changed.
    return areas;
}

} // namespace tirven
